// The window "Добавление типа топлива".
#include "add_product_window.h"

#include "keys.h"
#include "messages.h"
#include "refdata_store.h"
#include "row_list.h"
#include "widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zire::transfer {

using ui::named;

// The window is built under the name "TF_addNP". Its widgets sit in a three-column grid: the
// warning, the list caption and the list span all three columns, and the name row puts the edit
// and the button side by side.
AddProductWindow::AddProductWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_addNP"), parent)
{
    setWindowTitle(QStringLiteral("Добавление типа топлива"));
    warningLabel = named<QLabel>(
        "Label1",
        QStringLiteral("ВНИМАНИЕ ! Обнаружен тип топлива с кодом , которого нет в справочнике! Необходимо ввести "
                       "наименование  и  добавить этот тип топлива в справочник (кнопка или <ENTER>)!"),
        this);
    warningLabel->setWordWrap(true);
    codeCaption = named<QLabel>("Label2", QStringLiteral("Код НП :"), this);
    codeLabel = named<QLabel>("Label4", this);
    nameCaption = named<QLabel>("Label3", QStringLiteral("Наименование НП :"), this);
    nameEdit = named<QLineEdit>("Edit1", this);
    nameEdit->setMaxLength(50);
    listCaption = named<QLabel>("Label5", QStringLiteral("Существующие типы топлива :"), this);
    // The list shows each product's NAMENP and CODENP as text, and its first column takes the
    // spare width.
    productList = new ui::RowList(
        QStringLiteral("DBGrid1"),
        {{QStringLiteral("Наименование"), [](const QSqlRecord &r) { return refdata::varchar_text(r, QStringLiteral("NAMENP")); }},
         {QStringLiteral("Код"), [](const QSqlRecord &r) { return refdata::char_text(r, QStringLiteral("CODENP")); }}},
        this, ui::RowList::Stretch::First);
    addButton = named<QPushButton>("Button2", QStringLiteral("Добавить"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(warningLabel, 0, 0, 1, 3);
    grid->addWidget(codeCaption, 1, 0);
    grid->addWidget(codeLabel, 1, 1, 1, 2);
    grid->addWidget(nameCaption, 2, 0);
    grid->addWidget(nameEdit, 2, 1);
    grid->addWidget(addButton, 2, 2);
    grid->addWidget(listCaption, 3, 0, 1, 3);
    grid->addWidget(productList, 4, 0, 1, 3);
    resize(520, 400);

    connect(addButton, &QPushButton::clicked, this, &AddProductWindow::addProduct);
    // Enter in the name field goes to nameEditKey, which keeps Return for itself and lets every
    // other key pass on.
    ui::on_keys(nameEdit, [this](int key) { return nameEditKey(key); });
}

void AddProductWindow::setProductCode(const QString &code) { codeLabel->setText(code); }

void AddProductWindow::prepareToShow()
{
    nameEdit->clear();
    nameEdit->setFocus();
    // Each showing starts with no outcome, so mayClose refuses to close until addName sets Added
    // or Failed.
    outcome_ = Outcome::None;
    // The list only helps the operator choose a name; without it he can still add one.
    try {
        productList->load(refdata::live_products());
    } catch (const DbError &) {
        productList->clear();
    }
}

bool AddProductWindow::mayClose()
{
    // Closing is refused while the outcome is None, so the console's code cannot be left without a
    // product or a database failure.
    if (outcome_ == Outcome::None) {
        ui::refuse(QStringLiteral("Введите тип топлива!"), nameEdit);
        return false;
    }
    productList->clear();
    return true;
}

bool AddProductWindow::nameEditKey(int key)
{
    if (key != Qt::Key_Return)
        return false;
    // Return with an empty name adds nothing, but the key is still reported as handled.
    if (!nameEdit->text().isEmpty())
        addName(false);
    return true;
}

void AddProductWindow::addProduct()
{
    if (nameEdit->text().isEmpty()) {
        ui::refuse(QStringLiteral("Введите наименование НП"), nameEdit);
        return;
    }
    // The button counts only live products' names as duplicates, while Enter counts every
    // product's name.
    addName(true);
}

void AddProductWindow::addName(bool live_only)
{
    try {
        // A duplicate name leaves the outcome unchanged, so the window stays open and still cannot
        // be closed.
        if (refdata::product_name_exists(nameEdit->text(), live_only)) {
            ui::refuse(QStringLiteral("НП с таким наименованием уже есть в базе данных"), nameEdit);
            return;
        }
        // The code shown in codeLabel is stored with the name, and the new key is kept as text:
        // key 17 becomes "17".
        productKey = QString::number(refdata::add_product(nameEdit->text(), codeLabel->text()));
        outcome_ = Outcome::Added;
    } catch (const DbError &e) {
        ui::show_message(db_problem_message(e.text()));
        productKey = QStringLiteral("-1");
        outcome_ = Outcome::Failed;
        // The window is not closed after a failure, but the Failed outcome now lets the operator
        // close it.
        return;
    }
    close();
}

QString ask_product_code(const QString &code, QWidget *parent)
{
    // The window lives only for this call. showModal returns once the window is closed, and
    // productKey then holds the new KODNP or "-1".
    AddProductWindow window(parent);
    window.setProductCode(code);
    window.showModal();
    return window.productKey;
}

} // namespace zire::transfer
