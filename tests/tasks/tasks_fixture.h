// Shared helpers of the task tests: a fresh database per test with a few
// products, suppliers, operators and tank-car types, and the task counter.
#pragma once
#include "database.h"
#include "dbtestsupport.h"
#include "messages.h"
#include "row_list.h"

#include <QDialog>

namespace zire::test {

// The tasks' rows as the tests compare them.
inline const QString ttn = "select NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND,KODP,KODMS,DATE1 from TTN order by NUMTTN";

// The counter as start-up leaves it: one row holding the next task's number.
inline void set_counter(int n)
{
    sql("delete from NUMTTN");
    sql(QStringLiteral("insert into  NUMTTN  values(%1)").arg(n));
}

inline int counter() { return Database::current().scalar("select NUMTTN from NUMTTN").toInt(); }

// Suppliers 1 "Лукойл", 2 "Роснефть"; products 1 "Бензин АИ-92" 0092,
// 2 "Дизельное топливо" 0050, 3 "Керосин" 12A4 (unusable), 4 "Мазут" "7";
// operators "Иванов И.И.", "Петров П.П."; the set-up's tank-car types.
inline void seed_reference_data()
{
    add_suppliers();
    add_products(4);
    sql("insert into OPERATOR(KODOP,FIO,CODEOP,DEL) values(1,'Петров П.П.','',0)");
    sql("insert into OPERATOR(KODOP,FIO,CODEOP,DEL) values(2,'Иванов И.И.','',0)");
}

} // namespace zire::test
