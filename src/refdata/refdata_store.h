// Statements on the reference tables NP, OPERATOR, POSTAV, XRAN and STN.
// Every text a person typed is bound as a parameter; every call throws
// zire::DbError with the driver's text.
#pragma once
#include "database.h"
#include "new_keys.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace zire::refdata {

// A char(n) column's text with only the padding taken off, so leading blanks
// a person typed stay as typed.
QString char_text(const QSqlRecord &row, const QString &column);
// A varchar column's text as stored: blanks a person typed at the end stay.
QString varchar_text(const QSqlRecord &row, const QString &column);

// Product codes are four digits: "7" becomes "0007".
QString pad_product_code(const QString &code);

// Every add_* below takes its key as the table's max + 1 (at least 1) in the
// same transaction as its insert, so two PCs adding at once get different
// keys (see new_keys.h). `connection` is the shared one but for tests.
QSqlDatabase shared_connection();

// Products (NP).
Rows live_products();                                  // ordered by NAMENP
bool product_name_exists(const QString &name, bool live_only);
bool product_code_exists(const QString &code, bool live_only);
// The one way a product is added, by the products window and by the
// reading's "Добавление типа топлива" alike. Returns the new KODNP.
int add_product(const QString &name, const QString &padded_code, QSqlDatabase connection = shared_connection());
void update_product(int key, const QString &name, const QString &padded_code);
// True while a tank car, current or archived, names the product.
bool product_in_use(int key);
void delete_product(int key);

// Operators (OPERATOR).
Rows live_operators();                                 // ordered by FIO
bool operator_exists(const QString &fio);              // every row counts
int add_operator(const QString &fio, const QString &code, QSqlDatabase connection = shared_connection());
void delete_operator(int key);

// Suppliers (POSTAV).
Rows live_suppliers();                                 // ordered by NAMESEND
bool supplier_exists(const QString &name);             // every row counts
int add_supplier(const QString &name, QSqlDatabase connection = shared_connection());
void update_supplier(int key, const QString &name);
bool supplier_in_use(int key);
void delete_supplier(int key);

// Custodian (kind 1) and bailor (kind 2): NAMEX, ADDR, TEL, FAX.
std::optional<QStringList> party(int kind);
void save_party(int kind, const QStringList &fields);

// Shipping station (STN, one column, at most one row).
std::optional<QString> station();
void save_station(const QString &name);

} // namespace zire::refdata
