// Shared test fixtures: a private data and config folder per test.
#pragma once
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QKeyEvent>
#include <QString>
#include <QTemporaryDir>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

// Readable failure output for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{';
    for (const QString &s : l)
        *os << " \"" << s.toStdString() << '"';
    *os << " }";
}
inline void PrintTo(const QByteArray &b, std::ostream *os) { *os << b.toHex(' ').toStdString(); }

namespace zire::test {

// Points XDG_DATA_HOME and XDG_CONFIG_HOME at a fresh temporary folder, so
// every test has its own data folder and INI file.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return dir_.path(); }
    QString data(const QString &name = {}) const; // <tmp>/data/Zire/<name>
private:
    QTemporaryDir dir_;
    QByteArray old_data_, old_config_;
};

QByteArray read_file(const QString &path);
void write_file(const QString &path, const QByteArray &bytes);
// Folder of the built binaries and of the sources, as the test run gives them.
QString build_dir();
QString source_dir();

// Windows: the objectName of the control with the focus, a control by its
// given name, and typing text into a control key by key.
inline QString focus(QDialog &d)
{
    return d.focusWidget() ? d.focusWidget()->objectName() : QString();
}

template <class T> T *child(QDialog &d, const char *name)
{
    T *w = d.findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline void type_text(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace zire::test
