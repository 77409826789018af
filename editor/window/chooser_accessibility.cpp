/*
 * Replaces Qt's accessibility interface for the combo boxes of one class of window. The installed
 * factory checks each object Qt asks about and either makes the interface or declines. The
 * interface reads the live box on each call, so it follows a box that becomes editable later.
 */
#include "chooser_accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace zelmor {

namespace {

class NamedComboBoxInterface : public QAccessibleWidget
{
public:
    explicit NamedComboBoxInterface(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    // Only the value is answered here; the name and other texts come from QAccessibleWidget, which
    // uses the widget's accessible name.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    // The list is child 0 and the line edit, in an editable box only, child 1; child() and
    // indexOfChild() must keep to the same numbering.
    int childCount() const override { return box()->isEditable() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // lineEdit() is null when the box is not editable. The point is in screen coordinates,
        // hence the mapping; elsewhere the box itself is the answer.
        const QLineEdit *edit = box()->lineEdit();
        if (edit && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
            return child(1);
        return nullptr;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString &action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        // Both actions toggle the list, so pressing again closes it.
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
};

// The class of window whose combo boxes are named; Qt's factories are plain functions.
const QMetaObject *namedWindowClass = nullptr;

// Asked when a combo box's interface is first wanted, which may be before the form has named it:
// so it answers for every combo box of the window, whatever its name.
QAccessibleInterface *comboBoxInterface(const QString &className, QObject *object)
{
    auto *box = qobject_cast<QComboBox *>(object);
    // Qt asks with the object's class name, then with those of its base classes, so a class
    // derived from QComboBox arrives here too. Null leaves the object to Qt's other factories.
    if (className != QLatin1String("QComboBox") || !box || !namedWindowClass ||
        !box->window()->metaObject()->inherits(namedWindowClass))
        return nullptr;
    return new NamedComboBoxInterface(box);
}

} // namespace

void installChooserAccessibility(const QMetaObject &windowClass)
{
    // Only the pointer is kept, so the meta-object must outlive the use of the factory.
    namedWindowClass = &windowClass;
    QAccessible::installFactory(comboBoxInterface);
}

} // namespace zelmor
