// Shared helpers of the task tests: a fresh database per test with a few
// products, suppliers, operators and tank-car types, table dumps, windows run
// under the capture.
#pragma once
#include "database.h"
#include "dbtestsupport.h"
#include "messages.h"
#include "row_list.h"

#include <QDate>
#include <QDialog>
#include <functional>

namespace zire::test {

// Rows of a query as "a|b|c" texts (char padding trimmed, NULL as "<null>",
// today's date as "today").
inline QStringList dump(const QString &sql)
{
    QStringList out;
    for (const QSqlRecord &r : Database::current().select(sql)) {
        QStringList cells;
        for (int i = 0; i < r.count(); ++i) {
            if (r.isNull(i))
                cells << QStringLiteral("<null>");
            else if (r.value(i).typeId() == QMetaType::QDate && r.value(i).toDate() == QDate::currentDate())
                cells << QStringLiteral("today");
            else
                cells << r.value(i).toString().trimmed();
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

inline void sql(const QString &statement) { Database::current().exec(statement); }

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
    sql("insert into POSTAV(KODSEND,NAMESEND,DEL) values(1,'Лукойл',0)");
    sql("insert into POSTAV(KODSEND,NAMESEND,DEL) values(2,'Роснефть',0)");
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Бензин АИ-92','0092',0)");
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(2,'Дизельное топливо','0050',0)");
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(3,'Керосин','12A4',0)");
    sql("insert into NP(KODNP,NAMENP,CODENP,DEL) values(4,'Мазут','7',0)");
    sql("insert into OPERATOR(KODOP,FIO,CODEOP,DEL) values(1,'Петров П.П.','',0)");
    sql("insert into OPERATOR(KODOP,FIO,CODEOP,DEL) values(2,'Иванов И.И.','',0)");
}

inline QStringList shown(ui::RowList *list)
{
    QStringList out;
    for (int row = 0; row < list->rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            cells << list->cell(row, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Shows a window modally under the capture and runs `body` on it while open.
inline void run(ui::Capture &capture, QDialog *window, std::function<void(QDialog &)> body)
{
    capture.script(window->objectName(), [&](QDialog &d) { body(d); });
    ui::exec_modal(*window);
}

} // namespace zire::test
