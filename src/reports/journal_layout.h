// The printed journal of changes as a page model.
#pragma once
#include "journal_store.h"
#include "page_model.h"

namespace zire::reports {

// The title with the period and the filters, a column header on every page,
// a band per event whose before and after keep a line per value.
Document journal_document(const JournalFilter &filter, const Rows &rows);

} // namespace zire::reports
