// Databases of older releases built by fixture scripts, and the set-up tools run as the user runs them.
#pragma once
#include <QString>
#include <QStringList>

namespace zire::test {

// Output and exit code of a program the test ran.
struct RunResult {
    int code = -1;
    QString output;
};

// Runs build/zire-setup with the given arguments.
RunResult run_setup(const QStringList &args);

// Runs a Firebird script with isql-fb on an existing database file.
RunResult run_isql(const QString &database, const QByteArray &script);

// Creates a database at path from a script in tests/db/fixtures: the script
// holds the tables and rows of an older release, without "create database".
void make_database_from_fixture(const QString &path, const QString &fixture);
// Runs a script of tests/db/fixtures on an existing database.
void apply_fixture(const QString &path, const QString &fixture);

// The declared type of every column of a table, in physical order, as
// "NAME type": "TIME1 char(8)", "NUMTTN numeric(9,0)", "P_20 double precision".
QStringList column_types(const QString &table);

} // namespace zire::test
