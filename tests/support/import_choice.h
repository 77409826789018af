#pragma once

#include "tables/team_import.h"

#include <QString>

namespace zelmor::test {

// Takes every change of the kinds of field that choice names and leaves out every row of the
// others, as the preview's boxes of the kinds do.
inline bool chooseKinds(team_import::ImportPlan *plan, const tables::FieldChoice &choice,
                        QString *error)
{
    for (const QString &field : {tables::kNameColumn, tables::kShortColumn, tables::kSlotColumn}) {
        if (!team_import::takeField(plan, field, choice.takes(field), error))
            return false;
    }
    return true;
}

} // namespace zelmor::test
