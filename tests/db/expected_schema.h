// The tables of Zire.gdb with their columns in physical order, as the program's statements need them.
#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

namespace zire::test {

inline QStringList tank_car_columns()
{
    return QString("NUMTTN KODNP NUM_TC TIP_TC PRIZN_TC DATE1 TIME1 DD MM YYYY HH NN HF HW T P V M NUMTIP_TC "
                   "NUM_PK H_NAK T_NAK P_NAK M_NAK PLOMBA V1 M1 VW POG_PROC POG_M PRIZ_HW PRIZ_P P_20 KODSEND "
                   "N_NAKLAD NUMZ DATEZ TIMEZ").split(' ');
}

inline QMap<QString, QStringList> expected_tables()
{
    const QString task = "KODP KODMS DATE1 TIME1 NUMTTN KOL_TC TIP_BD FIO PRIZN KODSEND";
    return {
        {"ADDRPULT", QString("KODP PORT ADDR POWERPK TEK_P DEL").split(' ')},
        {"MSHTOK", QString("KODMS KODP N_MS N_KANAL POWER VERSPO TEK DEL").split(' ')},
        {"NP", QString("KODNP NAMENP CODENP DEL").split(' ')},
        {"OPERATOR", QString("KODOP FIO CODEOP DEL").split(' ')},
        {"POSTAV", QString("KODSEND NAMESEND DEL").split(' ')},
        {"XRAN", QString("NAMEX ADDR TEL FAX PR").split(' ')},
        {"STN", {"NAMESTN"}},
        {"TIPTC", QString("NAME NUM").split(' ')},
        {"KEYLOCK", QString("TNAME ADDED").split(' ')},
        {"TTN", task.split(' ')},
        {"TTN_Y", task.split(' ')},
        {"TTN_TC", tank_car_columns()},
        {"TTN_TCY", tank_car_columns()},
        {"NUMTTN", {"NUMTTN"}},
        {"TTN_TIME", QString("NUM_Z NUMTTN KODNP NUM_TC TIP_TC PRIZN DATE1 TIME1 DD MM YYYY HH NN HF HW T P V M "
                             "NUMTIP_TC NUM_PK H_NAK T_NAK P_NAK M_NAK PLOMBA V1 M1 VW POG_PROC POG_M PRIZ_HW "
                             "PRIZ_P P_20 KODSEND N_NAKLAD DATEZ TIMEZ").split(' ')},
        {"TTN_TIME_P", QString("NUM_Z KODNP NUM_TC TIP_TC KOL_TC DATE1 TIME1 DD MM YYYY HH NN HF HW T P NUMTTN "
                               "ERRORS DATEZ TIMEZ").split(' ')},
        {"REPTTN", QString("DATE1 TIME1 NUMTTN KOL_TC TIP_BD FIO NAMENP NUM_TC TIP_TC HF T P V M POG_PROC "
                           "POG_M").split(' ')},
        {"REPAKTP", QString("NUM_TC TIP_TC HF T P V M M_NAK T_NAK P_NAK H_NAK M_WT NUM_PK PLOMBA OT_F OT_SI "
                            "OT_EU").split(' ')},
        {"GTAB", QString("URO T1 T2 T3").split(' ')},
        {"JOURNAL", QString("ID EVENT_TIME PC OS_USER OPERATOR KIND OBJ NUMTTN NUM_TC OBJ_KEY BEFORE_TEXT AFTER_TEXT "
                            "PREV_DIGEST DIGEST").split(' ')},
    };
}

// The journal's columns as column_types() gives them (cs4 UTF8, cs2 ASCII, type 261 a blob).
inline QStringList journal_column_types()
{
    return {"ID bigint", "EVENT_TIME timestamp", "PC varchar(63) cs4", "OS_USER varchar(63) cs4",
            "OPERATOR varchar(50) cs4", "KIND varchar(31) cs4", "OBJ varchar(15) cs4", "NUMTTN numeric(9,0)",
            "NUM_TC varchar(9) cs4", "OBJ_KEY varchar(60) cs4", "BEFORE_TEXT type 261", "AFTER_TEXT type 261",
            "PREV_DIGEST char(64) cs2", "DIGEST char(64) cs2"};
}

} // namespace zire::test
