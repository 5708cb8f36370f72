// View window of the task being entered.
#include "task_view_window.h"

#include "database.h"
#include "keys.h"
#include "messages.h"
#include "tasks_store.h"
#include "widgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace zire::tasks {

namespace {
ui::RowList::Column column(const char *title, const char *field)
{
    return {QString::fromUtf8(title), [f = QString::fromLatin1(field)](const QSqlRecord &r) { return text_of(r, f); }};
}

ui::RowList::Column figure_column(const char *title, const char *field)
{
    return {QString::fromUtf8(title),
            [f = QString::fromLatin1(field)](const QSqlRecord &r) { return ui::figure_text(r, f); }};
}

ui::RowList::Column degrees(const char *title, const char *field)
{
    return {QString::fromUtf8(title),
            [f = QString::fromLatin1(field)](const QSqlRecord &r) { return ui::degrees_from_tenths(r, f); }};
}
} // namespace

TaskViewWindow::TaskViewWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_viewt"), parent)
{
    setWindowTitle(QStringLiteral("Просмотр задания"));
    titleLabel = ui::named<QLabel>("Label1", QStringLiteral("Задание № "), this);
    recordList = new ui::RowList(QStringLiteral("DBGrid1"),
        {column("Поставщик", "NAMESEND"), column("№ накладной", "N_NAKLAD"), column("Нефтепродукт", "NAMENP"),
         column("№ цистерны", "NUM_TC"), column("Тип цистерны", "TIP_TC"), column("№ пасп.продукта", "NUM_PK"),
         figure_column("Уровеь взлива(по нак.)", "H_NAK"), degrees("Темп.(по нак.)", "T_NAK"),
         figure_column("Плотн.(по нак)", "P_NAK"), figure_column("Масса(по нак.)", "M_NAK")},
        this);
    auto *page = new QVBoxLayout(this);
    page->addWidget(titleLabel);
    page->addWidget(recordList);
    resize(980, 400);
    // Any key closes the view.
    ui::on_every_key(recordList, [this](QKeyEvent *) {
        close();
        return true;
    });
}

void TaskViewWindow::setTaskNumber(const QString &number)
{
    titleLabel->setText(QStringLiteral("Задание № ") + number);
}

void TaskViewWindow::prepareToShow()
{
    recordList->clear();
    try {
        recordList->load(working_records_to_view());
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
    }
    recordList->setFocus();
}

void TaskViewWindow::afterClose() { recordList->clear(); }

TaskViewWindow *task_view_window()
{
    static TaskViewWindow *instance = new TaskViewWindow;
    return instance;
}

} // namespace zire::tasks
