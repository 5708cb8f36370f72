// The acceptance act's statements and the filling of REPAKTP.
#include "act_store.h"

#include <QSqlRecord>
#include <QStringList>

namespace zire::reports {

namespace {

QVariantMap period(const QDate &from, const QDate &to)
{
    return {{QStringLiteral("Param1"), from}, {QStringLiteral("Param2"), to}};
}

QVariantMap consignment_params(int task, const QString &waybill, int supplier)
{
    return {{QStringLiteral("N"), task}, {QStringLiteral("W"), waybill}, {QStringLiteral("S"), supplier}};
}

} // namespace

Rows completed_tasks(Source source, const QDate &from, const QDate &to)
{
    return Database::current().select(QStringLiteral("select * from ") + task_table(source)
                                          + QStringLiteral(" where   DATE1>=:Param1 and DATE1<=:Param2 and PRIZN =3"),
                                      period(from, to));
}

Rows consignments(Source source, int task, const QDate &from, const QDate &to)
{
    const QString x = car_table(source);
    QVariantMap p = period(from, to);
    p.insert(QStringLiteral("N"), task);
    return Database::current().select(
        QStringLiteral("select NAMESEND,%1.KODSEND,N_NAKLAD,count(NUM_TC) as KOL_TC from %1,POSTAV where "
                       "POSTAV.KODSEND = %1.KODSEND and   DATE1>=:Param1 and DATE1<=:Param2 and   NUMTTN=:N "
                       "group by NAMESEND,%1.KODSEND,N_NAKLAD")
            .arg(x),
        p);
}

Rows waybill_cars(Source source, const QString &waybill, int supplier)
{
    const QString x = car_table(source);
    return Database::current().select(
        QStringLiteral("select * from %1,NP where %1.KODNP=NP.KODNP and  N_NAKLAD=:W and KODSEND=:S").arg(x),
        {{QStringLiteral("W"), waybill}, {QStringLiteral("S"), supplier}});
}

int consignment_product_count(Source source, int task, const QString &waybill, int supplier)
{
    return Database::current()
        .scalar(QStringLiteral("select count(distinct KODNP) as C from %1 where NUMTTN = :N and N_NAKLAD=:W "
                               "and KODSEND = :S")
                    .arg(car_table(source)),
                consignment_params(task, waybill, supplier))
        .toInt();
}

Rows consignment_products(Source source, int task, const QString &waybill, int supplier)
{
    return Database::current().select(
        QStringLiteral("select KODNP,NAMENP from NP  where KODNP in (select distinct KODNP from %1 where NUMTTN=:N "
                       "and N_NAKLAD=:W and KODSEND = :S)")
            .arg(car_table(source)),
        consignment_params(task, waybill, supplier));
}

QString party_line(const std::optional<QSqlRecord> &row)
{
    QStringList parts;
    for (const char *column : {"NAMEX", "ADDR", "TEL", "FAX"})
        parts << (row ? row->value(QLatin1String(column)).toString() : QString());
    return parts.join(QLatin1Char(','));
}

Act prepare_act(const ActConsignment &c, QSqlDatabase connection)
{
    return in_one_transaction(connection, [&c](Work &w) {
        w.run(QStringLiteral("delete from REPAKTP"));

        const QString x = car_table(c.source);
        QVariantMap params = consignment_params(c.task, c.waybill, c.supplier);
        QString where = QStringLiteral("%1.KODNP = NP.KODNP and NUMTTN=:N").arg(x);
        if (c.product) {
            where += QStringLiteral(" and %1.KODNP=:P").arg(x);
            params.insert(QStringLiteral("P"), *c.product);
        }
        where += QStringLiteral(" and N_NAKLAD=:W  and KODSEND = :S");
        const Rows cars = w.rows(QStringLiteral("select * from %1,NP  where %2").arg(x, where), params);
        // The copy runs in the database, which converts the numbers to the
        // table's two decimals exactly.
        w.run(QStringLiteral("insert into REPAKTP(NUM_TC,TIP_TC,HF,T,P,V,M,H_NAK,M_NAK,T_NAK,P_NAK,NUM_PK,PLOMBA,"
                             "M_WT,OT_F,OT_SI,OT_EU) select %1.NUM_TC,TIP_TC,HF,T,P,V,M,H_NAK,M_NAK,T_NAK,P_NAK,"
                             "NUM_PK,PLOMBA,null,null,null,null from %1,NP  where %2")
                  .arg(x, where),
              params);
        w.run(QStringLiteral("update REPAKTP set OT_F = M-M_NAK,OT_SI = M_NAK/100*0.5,OT_EU = M_NAK/100*0.014 "
                             "where M_NAK>0"));

        Act act;
        act.header.custodian = party_line(first_row(w.rows(QStringLiteral("select * from XRAN where PR=1"))));
        act.header.bailor = party_line(first_row(w.rows(QStringLiteral("select * from XRAN where PR=2"))));
        if (const auto stn = first_row(w.rows(QStringLiteral("select * from STN"))))
            act.header.station = text_of(*stn, QStringLiteral("NAMESTN"));
        if (!cars.isEmpty())
            act.header.product = text_of(cars.first(), QStringLiteral("NAMENP"));
        act.header.waybill = c.waybill;
        act.header.supplier = c.supplier_name;

        // The rows this run wrote, in the order the tank-car query gave them
        // (NUM_TC is unique within a task).
        QStringList order;
        for (const QSqlRecord &car : cars)
            order << text_of(car, QStringLiteral("NUM_TC"));
        Rows written = w.rows(QStringLiteral("select * from REPAKTP"));
        std::stable_sort(written.begin(), written.end(), [&order](const QSqlRecord &a, const QSqlRecord &b) {
            return order.indexOf(text_of(a, QStringLiteral("NUM_TC")))
                 < order.indexOf(text_of(b, QStringLiteral("NUM_TC")));
        });
        act.rows = written;
        return act;
    });
}

} // namespace zire::reports
