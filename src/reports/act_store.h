// Statements of the acceptance act: completed tasks, their consignments, the
// tank cars of a waybill, and REPAKTP filled and computed for one act.
// Waybill numbers and keys are bound as parameters. Every call throws DbError.
#pragma once
#include "report_work.h"

#include <optional>

namespace zire::reports {

// Completed tasks of the period (their DATE1), from TTN or TTN_Y.
Rows completed_tasks(Source source, const QDate &from, const QDate &to);
// The consignments of one task whose tank cars were read in the period:
// NAMESEND, KODSEND, N_NAKLAD, KOL_TC.
Rows consignments(Source source, int task, const QDate &from, const QDate &to);
// Every tank car with this waybill from this supplier, with its product.
Rows waybill_cars(Source source, const QString &waybill, int supplier);
// The products of a consignment: KODNP, NAMENP.
int consignment_product_count(Source source, int task, const QString &waybill, int supplier);
Rows consignment_products(Source source, int task, const QString &waybill, int supplier);

struct ActConsignment {
    Source source = Source::Current;
    int task = 0;
    QString waybill;
    int supplier = 0;
    QString supplier_name;
    std::optional<int> product; // the product picked when the consignment holds several
};

// The texts of the act's title.
struct ActHeader {
    QString custodian; // NAMEX,ADDR,TEL,FAX of XRAN PR=1
    QString bailor;    // the same of PR=2
    QString station;   // NAMESTN
    QString product;   // NAMENP of the first tank car
    QString waybill;
    QString supplier;  // NAMESEND
};

struct Act {
    ActHeader header;
    Rows rows; // REPAKTP rows, in the order of the tank-car query
};

// Fills REPAKTP (made by set-up and the upgrade; emptied here) with the
// consignment's tank cars, computes the deviation and both allowances, and
// reads the rows back: all in one transaction, so a second PC printing at
// the same moment cannot change what this act shows.
Act prepare_act(const ActConsignment &c, QSqlDatabase connection = Database::current().connection());

// One XRAN row as the act's title line: the four fields joined by ",".
QString party_line(const std::optional<QSqlRecord> &row);

} // namespace zire::reports
