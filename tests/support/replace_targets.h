#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The files that either program replaces (the game file, an exported table) follow one policy;
// these are the forms such a file takes, one table for every caller, and a disk that is full.
namespace zelmor::test {

enum class TargetForm {
    Plain,             // a file
    Link,              // a symbolic link to a file in another folder
    LinkToLink,        // a link to a link to that file
    ReadOnly,          // a file its owner may not write (Windows: the Read-only attribute)
    ReadOnlyBehindLink // a link to such a file
};

struct ReplaceTargetCase
{
    const char *name;
    TargetForm form;
    bool replaced;     // else refused, the file as it was
    const char *words; // in the refusal
};

inline QList<ReplaceTargetCase> replaceTargetCases()
{
    return {
        {"plain file", TargetForm::Plain, true, ""},
        {"symbolic link: its target is replaced", TargetForm::Link, true, ""},
        {"link to a link: the last target is replaced", TargetForm::LinkToLink, true, ""},
        {"read-only", TargetForm::ReadOnly, false, "read-only"},
        {"read-only behind a link", TargetForm::ReadOnlyBehindLink, false, "read-only"},
    };
}

// Adds the columns form, replaced and words, and a row for each of replaceTargetCases(), to the
// _data function that calls it.
void addReplaceTargetRows();

// Whether this machine can make the form (Windows: a symbolic link needs rights a user rarely
// has); *why says why not.
bool canMakeTarget(TargetForm form, QString *why);

// Makes path the form, holding bytes: links lead into the folder `elsewhere` (made). Returns the
// file that holds the bytes (path itself, or the last link's target); empty when it fails.
QString makeTarget(TargetForm form, const QString &path, const QString &elsewhere,
                   const QByteArray &bytes);

// Whether path is still the form it was made (links still links, leading where they led).
bool keepsForm(TargetForm form, const QString &path, const QString &real);

// Makes a read-only file writable again, so that its folder can be removed.
void makeWritable(const QString &path);

// Every file in folder, hidden ones too: a temporary file left behind shows here.
QStringList filesIn(const QString &folder);

// A small file system of its own mounted at a new folder, filled up: the next write there fails
// as on a full disk (ENOSPC). Linux only, and only with the right to mount (root): isFull()
// false, with why(), otherwise. Unmounted with the object.
class FullDisk
{
public:
    explicit FullDisk(const QString &folder);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // Puts a file there (before fill()).
    bool put(const QString &name, const QByteArray &bytes);
    // Fills what is left, then frees `room` bytes again (room for small files such as locks).
    bool fill(qint64 room = 0);
    bool isMounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_why;
};

} // namespace zelmor::test
