// The printed acceptance act (TF_aktpriem) as a page model.
#pragma once
#include "act_store.h"
#include "page_model.h"

namespace zire::reports {

// The act's columns: where they stand, their header lines and fields.
struct ActColumn {
    double left, width;
    QString field;
};
const QVector<ActColumn> &act_columns();

Document act_document(const Act &act);

} // namespace zire::reports
