// Entry window of a standard task.
#include "task_entry_window.h"

#include "list_window.h"
#include "keys.h"
#include "messages.h"
#include "refdata_store.h"
#include "state.h"
#include "task_view_window.h"
#include "widgets.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using zire::refdata::db_work;
using zire::ui::named;
using zire::ui::refuse;
using zire::ui::show_message;

namespace zire::tasks {

namespace {

// The two titles switch with the mode: prepareNewTask and prepareEditing each set one.
const QString new_task_caption = QStringLiteral("Формирование стандартного задания");
const QString editing_caption = QStringLiteral("Редактирование заданий");

// The decimal separator: the program formats numbers with a point everywhere.
const QChar separator = QLatin1Char('.');

// Calls `handler` when the field loses the focus to another control of the window.
class FocusOutFilter : public QObject {
public:
    // The filter is a child of the field it watches, so it is destroyed with that field.
    FocusOutFilter(QObject *parent, std::function<void()> handler) : QObject(parent), handler_(std::move(handler)) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Focus lost to another window or to a popup does not count, so only a move to another
        // control of this window runs the handler.
        if (e->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent *>(e)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                handler_();
        }
        // The event is never consumed: the field still gets its FocusOut.
        return false;
    }
private:
    std::function<void()> handler_;
};

// A stored figure as the field shows it: at least one decimal.
QString figure_text(const QSqlRecord &row, const QString &column)
{
    // A null value shows as an empty field.
    if (row.isNull(column))
        return {};
    // Three decimals, then trailing zeros dropped down to ".0": 12.500 shows as 12.5, 7.000 as
    // 7.0, and 0.125 stays as it is.
    QString t = QString::number(row.value(column).toDouble(), 'f', 3);
    while (t.endsWith(QLatin1Char('0')) && !t.endsWith(QLatin1String(".0")))
        t.chop(1);
    return t;
}

// The two refusal texts of one numeric field: one for a lone point or sign, one for too many
// decimals.
struct NumberMessages {
    QString separator_alone;
    QString too_many_decimals;
};

} // namespace

TaskEntryWindow::TaskEntryWindow(QWidget *parent) : ZDialog(QStringLiteral("TF_ttn"), parent)
{
    setWindowTitle(new_task_caption);
    escCloses_ = false; // closing empties the working table: only the buttons close

    taskNumberLabel = named<QLabel>("Label2", this);
    recordNumberLabel = named<QLabel>("Label11", QStringLiteral("1"), this);
    recordCountLabel = named<QLabel>("Label13", QStringLiteral("1"), this);
    productNameLabel = named<QLabel>("Label6", this);
    typeNameLabel = named<QLabel>("Label14", this);
    typeNumberLabel = named<QLabel>("Label15", this);
    // Holds the NUM of the picked type for recordOnScreen and is never shown.
    typeNumberLabel->hide();

    supplierCombo = named<QComboBox>("ComboBox2", this);
    // As wide as the longest supplier's name, whenever the list is filled.
    supplierCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A hidden twin of supplierCombo: the same index in both is the same supplier, with the name
    // in one and its KODSEND key in the other.
    supplierKeys = named<QComboBox>("ComboBox3", this);
    supplierKeys->hide();
    waybillEdit = named<QLineEdit>("Edit2", this);
    waybillEdit->setMaxLength(20);
    tankCarEdit = named<QLineEdit>("Edit1", this);
    // Eight characters, the length of the full railway number whose check digit storeRecord tests.
    tankCarEdit->setMaxLength(8);
    passportEdit = named<QLineEdit>("Edit3", this);
    passportEdit->setMaxLength(20);
    heightEdit = named<QLineEdit>("Edit4", this);
    heightEdit->setMaxLength(9);
    temperatureEdit = named<QLineEdit>("Edit5", this);
    temperatureEdit->setMaxLength(8);
    densityEdit = named<QLineEdit>("Edit6", this);
    densityEdit->setMaxLength(8);
    massEdit = named<QLineEdit>("Edit7", this);
    massEdit->setMaxLength(8);
    sealCombo = named<QComboBox>("ComboBox1", this);
    sealCombo->addItems({QStringLiteral("исправна"), QStringLiteral("неисправна")});
    // No seal is chosen at first, so currentText is empty until the operator picks one.
    sealCombo->setCurrentIndex(-1);

    productList = new ui::RowList(QStringLiteral("DBGrid1"),
        {{QStringLiteral("Наименование НП"), [](const QSqlRecord &r) { return text_of(r, "NAMENP"); }},
         {QStringLiteral("Код НП"), [](const QSqlRecord &r) { return text_of(r, "CODENP"); }}},
        this, ui::RowList::Stretch::First);
    typeList = new ui::RowList(QStringLiteral("DBGrid3"),
        {{QStringLiteral("Тип цистерны"), [](const QSqlRecord &r) { return text_of(r, "NAME"); }}}, this);

    nextButton = named<QPushButton>("Button1", QStringLiteral("Следущая"), this);
    previousButton = named<QPushButton>("Button2", QStringLiteral("Предыдущая"), this);
    deleteButton = named<QPushButton>("Button6", QStringLiteral("Удалить"), this);
    viewButton = named<QPushButton>("Button5", QStringLiteral("Просмотр"), this);
    saveButton = named<QPushButton>("Button4", QStringLiteral("Сохранить"), this);
    exitButton = named<QPushButton>("Button3", QStringLiteral("Выход"), this);

    // Layout: the task and record numbers on top, the fields, the two lists, the buttons.
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Задание № "), this));
    top->addWidget(taskNumberLabel);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("Цистерна (запись) №:"), this));
    top->addWidget(recordNumberLabel);
    top->addSpacing(20);
    top->addWidget(new QLabel(QStringLiteral("Всего цистерн (записей):"), this));
    top->addWidget(recordCountLabel);

    auto *fields = new QGridLayout;
    const QList<QPair<QString, QWidget *>> rows{
        {QStringLiteral("Поставщик:"), supplierCombo},
        {QStringLiteral("№ наклад. :"), waybillEdit},
        {QStringLiteral("№ цистерны :"), tankCarEdit},
        {QStringLiteral("№ пасп.прод.:"), passportEdit},
        {QStringLiteral("Высота(по накл.)(мм.) :"), heightEdit},
        {QStringLiteral("Тепмер.(по накл.) (0.1гр.):"), temperatureEdit},
        {QStringLiteral("Плотность.(по накл.)(кг/м3):"), densityEdit},
        {QStringLiteral("Масса(по накл.)(кг.):"), massEdit},
        {QStringLiteral("Пломба отправ."), sealCombo}};
    for (int i = 0; i < rows.size(); ++i) {
        fields->addWidget(new QLabel(rows[i].first, this), i, 0);
        fields->addWidget(rows[i].second, i, 1);
    }

    auto *lists = new QGridLayout;
    auto *typeHead = new QHBoxLayout;
    typeHead->addWidget(new QLabel(QStringLiteral("Тип цистерны :"), this));
    typeHead->addWidget(typeNameLabel);
    typeHead->addWidget(typeNumberLabel);
    typeHead->addStretch();
    auto *productHead = new QHBoxLayout;
    productHead->addWidget(new QLabel(QStringLiteral("Наименование НП : "), this));
    productHead->addWidget(productNameLabel);
    productHead->addStretch();
    lists->addLayout(typeHead, 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("(выберите из таблицы)"), this), 1, 0);
    lists->addWidget(typeList, 2, 0);
    lists->addLayout(productHead, 0, 1);
    lists->addWidget(new QLabel(QStringLiteral("(выберите из таблицы)"), this), 1, 1);
    lists->addWidget(productList, 2, 1);
    // The products column gets twice the spare width of the types column.
    lists->setColumnStretch(1, 2);

    auto *middle = new QHBoxLayout;
    middle->addLayout(fields);
    middle->addLayout(lists, 1);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {nextButton, previousButton, deleteButton, viewButton, saveButton, exitButton})
        buttons->addWidget(b);

    auto *page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addLayout(middle);
    page->addLayout(buttons);
    resize(900, 440);

    connect(nextButton, &QPushButton::clicked, this, &TaskEntryWindow::nextRecord);
    connect(previousButton, &QPushButton::clicked, this, &TaskEntryWindow::previousRecord);
    connect(deleteButton, &QPushButton::clicked, this, &TaskEntryWindow::deleteRecord);
    connect(viewButton, &QPushButton::clicked, this, &TaskEntryWindow::viewTask);
    connect(saveButton, &QPushButton::clicked, this, &TaskEntryWindow::saveTask);
    connect(exitButton, &QPushButton::clicked, this, [this] { close(); });
    // Keeps the key combo on the same index as the name combo, including -1 when no name is
    // chosen.
    connect(supplierCombo, &QComboBox::currentIndexChanged, supplierKeys, &QComboBox::setCurrentIndex);

    // The order that Enter and Up walk through, also used as the tab order.
    chain_ = {supplierCombo, waybillEdit, tankCarEdit, passportEdit, heightEdit,
              temperatureEdit, densityEdit, massEdit, sealCombo};
    for (int i = 1; i < chain_.size(); ++i)
        setTabOrder(chain_[i - 1], chain_[i]);
    for (QWidget *w : chain_)
        ui::on_every_key(w, [this, w](QKeyEvent *e) { return fieldKey(w, e); });
    for (QLineEdit *e : {heightEdit, temperatureEdit, densityEdit, massEdit})
        e->installEventFilter(new FocusOutFilter(e, [this, e] { leaveNumberField(e); }));
    // Pasted and dropped text meets the rules of the typing filter too.
    for (QLineEdit *e : {heightEdit, densityEdit, massEdit})
        ui::accept_only(e, QStringLiteral("[0-9]*\\.?[0-9]*"));
    ui::accept_only(temperatureEdit, QStringLiteral("-?[0-9]*\\.?[0-9]*"));
    ui::on_keys(productList, [this](int key) {
        if (key != Qt::Key_Return)
            return false;
        pickProduct();
        return true;
    });
    ui::on_keys(typeList, [this](int key) {
        if (key != Qt::Key_Return)
            return false;
        pickType();
        return true;
    });
    // A double-click picks a row as Enter does.
    connect(productList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        productList->setCurrentRow(i.row());
        pickProduct();
    });
    connect(typeList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        typeList->setCurrentRow(i.row());
        pickType();
    });
}

void TaskEntryWindow::prepareNewTask(const QString &operator_name)
{
    // Only the mode and name are set here; the task number comes from peek_task_number in
    // prepareToShow.
    mode = Mode::NewTask;
    operatorName = operator_name;
    setWindowTitle(new_task_caption);
}

void TaskEntryWindow::prepareEditing(int task_number, const QString &operator_name)
{
    mode = Mode::EditTask;
    operatorName = operator_name;
    // Kept for startOver, which reloads this task from the database after a lost connection.
    task_number_ = task_number;
    taskNumberLabel->setText(QString::number(task_number));
    setWindowTitle(editing_caption);
}

// Runs work inside db_work and catches WorkingRowsLost there, so db_work sees no failure and the
// restart happens outside it. started_over_ is reset on each call so the caller can tell whether
// this call restarted the window. Returns true only when db_work succeeded and nothing was lost.
bool TaskEntryWindow::onWorkingRows(const std::function<void()> &work)
{
    bool lost = false;
    started_over_ = false;
    const bool done = db_work([&] {
        try {
            work();
        } catch (const WorkingRowsLost &) {
            lost = true;
        }
    });
    if (lost) {
        startOver();
        started_over_ = true;
    }
    return done && !lost;
}

void TaskEntryWindow::startOver()
{
    // The typed cars went with the old connection and this window keeps no
    // copy of them: nothing is saved, the operator is told and begins again
    // from what is stored (a new task empty, an edited one as it was saved).
    if (mode == Mode::NewTask) {
        show_message(QStringLiteral("Соединение с БД прерывалось, набранные цистерны задания утеряны.\n"
                                    "Задание не сохранено, введите цистерны заново."));
    } else {
        show_message(QStringLiteral("Соединение с БД прерывалось, изменения задания утеряны.\n"
                                    "Задание не сохранено, оно показано таким, каким было сохранено."));
        // If the reload fails, the window is left as it is, without prepareToShow.
        if (!db_work([this] { load_task_for_editing(task_number_); }))
            return;
    }
    prepareToShow();
}

// The number shown in the label; an empty label gives 0.
int TaskEntryWindow::taskNumber() const { return taskNumberLabel->text().toInt(); }

bool TaskEntryWindow::fieldKey(QWidget *field, QKeyEvent *e)
{
    const int key = e->key();
    const int at = int(chain_.indexOf(field));
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter moves to the next field and wraps from the seal list back to the supplier list.
        chain_[(at + 1) % chain_.size()]->setFocus();
        return true;
    }
    // Lists keep Up, Down and the keys that passes_through_list allows. Every other key is
    // swallowed, so typing never changes a list's choice.
    if (auto *list = qobject_cast<QComboBox *>(field)) {
        Q_UNUSED(list);
        // Lists change their choice with the arrows only.
        return !(key == Qt::Key_Up || key == Qt::Key_Down || ui::passes_through_list(key));
    }
    // Up goes back one field. at is at least 1 here because the first chain member, the supplier
    // list, was handled above.
    if (key == Qt::Key_Up) {
        if (field != tankCarEdit && field != waybillEdit)
            chain_[at - 1]->setFocus();
        else if (field == tankCarEdit)
            waybillEdit->setFocus();
        else
            supplierCombo->setFocus();
        return true;
    }
    // Every chain member that is not a combo box is a QLineEdit.
    auto *edit = static_cast<QLineEdit *>(field);
    if (edit == heightEdit || edit == temperatureEdit || edit == densityEdit || edit == massEdit) {
        // Backspace and keys with no printable text, such as arrows or Delete, reach the field
        // unchanged.
        if (key == Qt::Key_Backspace)
            return false;
        const QString t = e->text();
        if (t.isEmpty() || !t[0].isPrint())
            return false;
        // A character that numberTyped rejects is swallowed.
        return !numberTyped(edit, t);
    }
    return false;
}

bool TaskEntryWindow::numberTyped(QLineEdit *field, const QString &text) const
{
    const QChar c = text[0];
    // Digits always pass. A point passes only when the field has none yet, and a minus only in the
    // temperature field and only into an empty one.
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    if (c == separator)
        return !field->text().contains(separator);
    if (c == QLatin1Char('-') && field == temperatureEdit)
        return field->text().isEmpty();
    return false;
}

// Normalises the text of a numeric field as the focus leaves it. Returns false, after refuse on
// the field, when the text cannot be a number.
bool TaskEntryWindow::leaveNumberField(QLineEdit *field)
{
    // Keyed by the object names Edit4 to Edit7 given to the four numeric fields in the
    // constructor.
    static const QHash<QString, NumberMessages> messages{
        {QStringLiteral("Edit4"), {QStringLiteral("Высота взлива введена неверно!"), QStringLiteral("Вы ввели неверно высоту взлива!")}},
        {QStringLiteral("Edit5"), {QStringLiteral("Температура введена неверно!"), QStringLiteral("Вы ввели неверно температуру!")}},
        {QStringLiteral("Edit6"), {QStringLiteral("Плотность взлива введена неверно!"), QStringLiteral("Вы ввели неверно плотность!")}},
        {QStringLiteral("Edit7"), {QStringLiteral("Масса введена неверно!"), QStringLiteral("Вы ввели неверно масса!")}}};
    const QString text = field->text();
    // An empty field is allowed and left as it is.
    if (text.isEmpty())
        return true;
    const NumberMessages m = messages.value(field->objectName());
    // A minus sign stands before the figure; alone it is no number either.
    const QString sign = text.startsWith(QLatin1Char('-')) ? QStringLiteral("-") : QString();
    QString figure = text.mid(sign.size());
    const qsizetype s = figure.indexOf(separator);
    // ".", "-" and "-." are all refused with the first text, since none of them holds a digit.
    if (figure == separator || (!sign.isEmpty() && figure.isEmpty())) {
        refuse(m.separator_alone, field);
        return false;
    }
    // Two or more decimals are refused. In "12.34" the point is at index 2 of five characters,
    // leaving two digits after it.
    if (s >= 0 && figure.size() - s - 1 >= 2) {
        refuse(m.too_many_decimals, field);
        return false;
    }
    // Examples: "12" becomes "12.0", "12." becomes "12.0", ".5" becomes "0.5" and "-.5" becomes
    // "-0.5".
    if (s < 0)
        figure += QStringLiteral(".0");
    else if (s == figure.size() - 1)
        figure += QLatin1Char('0');
    if (figure.startsWith(separator))
        figure.prepend(QLatin1Char('0'));
    field->setText(sign + figure);
    return true;
}

void TaskEntryWindow::pickProduct()
{
    const QSqlRecord *row = productList->current();
    if (!row)
        return;
    // The console knows a product by four digits; a short code is read padded.
    if (!product_code_usable(text_of(*row, QStringLiteral("CODENP")))) {
        show_message(QStringLiteral("Данный вид топлива имеет некорректный код! Необходимо скорректировать его в "
                                    "разделе <Установки>-><Нефтепродукты>"));
        return;
    }
    showPickedProduct(*row);
}

void TaskEntryWindow::showPickedProduct(const QSqlRecord &row)
{
    productNameLabel->setText(refdata::varchar_text(row, QStringLiteral("NAMENP")));
    // -1 when the row has no KODNP. -1 also marks that no product is picked, as clearRecordFields
    // sets it.
    picked_product_key_ = ui::int_of(row, QStringLiteral("KODNP"), -1);
}

void TaskEntryWindow::pickType()
{
    const QSqlRecord *row = typeList->current();
    if (!row)
        return;
    // Both labels come from the current row; recordOnScreen reads the name and the hidden number
    // from them.
    typeNameLabel->setText(text_of(*row, QStringLiteral("NAME")));
    typeNumberLabel->setText(text_of(*row, QStringLiteral("NUM")));
}

bool TaskEntryWindow::openModal()
{
    // A record needs a product and a supplier: say where they are added
    // before the operator types a whole record in vain.
    QStringList missing;
    // Both reference lists are read in one database work. A failed read returns false with no
    // message of its own here.
    const bool read = db_work([&] {
        if (refdata::live_products().isEmpty())
            missing << QStringLiteral(
                "Список нефтепродуктов пуст! Необходимо добавить их в разделе <Установки>-><Нефтепродукты>");
        if (refdata::live_suppliers().isEmpty())
            missing << QStringLiteral(
                "Список поставщиков пуст! Необходимо добавить их в разделе <Установки>-><Поставщики>");
    });
    if (!read)
        return false;
    if (!missing.isEmpty()) {
        show_message(missing.join(QLatin1Char('\n')));
        return false;
    }
    // showModal opens the window; true tells the caller it was shown.
    showModal();
    return true;
}

void TaskEntryWindow::prepareToShow()
{
    // Every opening starts on record 1, with no confirmed check-digit number left from an earlier
    // task.
    max_records_ = 100;
    current_record_ = 1;
    confirmed_number_.clear();
    recordNumberLabel->setText(QStringLiteral("1"));
    supplierCombo->clear();
    supplierKeys->clear();
    productList->clear();
    typeList->clear();
    // A WorkingRowsLost thrown inside this work restarts the window through startOver.
    onWorkingRows([this] {
        for (const QSqlRecord &r : refdata::live_suppliers()) {
            supplierCombo->addItem(refdata::varchar_text(r, QStringLiteral("NAMESEND")));
            supplierKeys->addItem(QString::number(ui::int_of(r, QStringLiteral("KODSEND"))));
        }
        // No supplier is chosen at first; the key combo follows to -1.
        supplierCombo->setCurrentIndex(-1);
        productList->load(refdata::live_products());
        typeList->load(tank_car_types());
        supplierCombo->setFocus();
        if (mode == Mode::NewTask) {
            // A new task starts from an empty working table and one blank record, numbered with
            // the peeked task number.
            clear_working_table();
            record_count_ = 1;
            settings.next_task_number = peek_task_number();
            taskNumberLabel->setText(QString::number(settings.next_task_number));
            waybillEdit->clear();
            clearRecordFields();
        } else {
            // The records the opener put into the working table; an empty
            // task still has its blank record 1.
            record_count_ = qMax(1, working_record_count());
            showRecord();
            supplierCombo->setFocus();
        }
    });
    // The window opens on record 1, so there is no previous record.
    previousButton->setEnabled(false);
    nextButton->setEnabled(true);
    showCounters();
}

void TaskEntryWindow::afterClose()
{
    // Every close empties the working table, including a close after a save or after deleting the
    // only record.
    db_work([] { clear_working_table(); });
}

void TaskEntryWindow::clearRecordFields()
{
    for (QLineEdit *e : {tankCarEdit, passportEdit, heightEdit, temperatureEdit, densityEdit, massEdit})
        e->clear();
    sealCombo->setCurrentIndex(-1);
    productNameLabel->clear();
    // The key goes back to -1 together with the product label, so neither keeps an old pick.
    picked_product_key_ = -1;
    typeNameLabel->clear();
    typeNumberLabel->clear();
}

void TaskEntryWindow::showCounters()
{
    recordNumberLabel->setText(QString::number(current_record_));
    recordCountLabel->setText(QString::number(record_count_));
}

void TaskEntryWindow::showRecord()
{
    // nullopt means the record is not in the working table yet, so it is a new one.
    const std::optional<QSqlRecord> stored = working_record(current_record_);
    if (!stored) {
        // A new record: the supplier and waybill stay for the next tank car of the waybill.
        clearRecordFields();
        // Only pickProduct fills the product label, so a new record shows no product until Enter
        // or a double-click.
        productList->goFirst();
    } else {
        const QSqlRecord &r = *stored;
        tankCarEdit->setText(text_of(r, QStringLiteral("NUM_TC")));
        passportEdit->setText(refdata::varchar_text(r, QStringLiteral("NUM_PK")));
        waybillEdit->setText(refdata::varchar_text(r, QStringLiteral("N_NAKLAD")));
        heightEdit->setText(figure_text(r, QStringLiteral("H_NAK")));
        temperatureEdit->setText(figure_text(r, QStringLiteral("T_NAK")));
        densityEdit->setText(figure_text(r, QStringLiteral("P_NAK")));
        massEdit->setText(figure_text(r, QStringLiteral("M_NAK")));
        // A stored seal text that matches neither list item gives -1, so no choice is shown.
        sealCombo->setCurrentIndex(sealCombo->findText(text_of(r, QStringLiteral("PLOMBA"))));
        // The product list moves to the row with the stored KODNP, and the label and key are set
        // from wherever it ends up.
        productList->locate(QStringLiteral("KODNP"), ui::int_of(r, QStringLiteral("KODNP"), -1));
        if (const QSqlRecord *p = productList->current())
            showPickedProduct(*p);
        const QString type = text_of(r, QStringLiteral("TIP_TC"));
        // An exact match, or the list stays on its row (a simplified task's
        // placeholder "  " matches no type).
        const int before = typeList->currentRow();
        int match = -1;
        // The search moves the current row through the list until a name matches. It then settles
        // on the match, or on the earlier row when nothing matched.
        for (int i = 0; i < typeList->rowCount() && match < 0; ++i) {
            typeList->setCurrentRow(i);
            if (text_of(*typeList->current(), QStringLiteral("NAME")) == type)
                match = i;
        }
        typeList->setCurrentRow(match >= 0 ? match : before);
        pickType();
        // The supplier is found through its key in the hidden combo, whose indexes match
        // supplierCombo. An unknown key leaves the supplier choice as it was.
        const int supplier = supplierKeys->findText(QString::number(ui::int_of(r, QStringLiteral("KODSEND"), -1)));
        if (supplier >= 0)
            supplierCombo->setCurrentIndex(supplier);
    }
    // Focus lands on the tank car number for every record shown.
    tankCarEdit->setFocus();
}

TankCarRecord TaskEntryWindow::recordOnScreen() const
{
    TankCarRecord r;
    r.task_number = taskNumber();
    r.product_key = picked_product_key_;
    r.tank_car = tankCarEdit->text();
    r.type_name = typeNameLabel->text();
    // An empty hidden number label gives 0.
    r.type_number = typeNumberLabel->text().toInt();
    r.passport = passportEdit->text();
    r.height = heightEdit->text();
    r.temperature = temperatureEdit->text();
    r.density = densityEdit->text();
    r.mass = massEdit->text();
    r.seal = sealCombo->currentText();
    // -1 when no supplier is chosen.
    r.supplier_key = supplierKeys->currentIndex() >= 0 ? supplierKeys->currentText().toInt() : -1;
    r.waybill = waybillEdit->text();
    return r;
}

// step is +1 for Next and -1 for Previous. The record on screen is written under the current
// number, and the window then moves by step.
bool TaskEntryWindow::storeRecord(int step)
{
    std::optional<QSqlRecord> stored;
    if (!onWorkingRows([&] { stored = working_record(current_record_); }))
        return false;
    const QString typed = tankCarEdit->text();
    // The number is padded by pad_tank_car_number and written back into the field before any
    // check, so the checks and the stored row see the padded form.
    if (!typed.isEmpty())
        tankCarEdit->setText(pad_tank_car_number(typed));
    // Moving back from a record never stored skips the required-field checks. Moving forward, or
    // leaving a stored record, needs all five.
    if (step > 0 || stored) {
        if (supplierCombo->currentIndex() < 0) {
            refuse(QStringLiteral("Выберите поставщика"), supplierCombo);
            return false;
        }
        if (waybillEdit->text().isEmpty()) {
            refuse(QStringLiteral("Введите № накладной"), waybillEdit);
            return false;
        }
        if (tankCarEdit->text().isEmpty()) {
            refuse(QStringLiteral("Введите № цистерны"), tankCarEdit);
            return false;
        }
        if (typeNameLabel->text().isEmpty()) {
            refuse(QStringLiteral("Выберите тип цистерны"), typeList);
            return false;
        }
        if (productNameLabel->text().isEmpty()) {
            refuse(QStringLiteral("Выберите тип топлива"), productList);
            return false;
        }
    }
    const QString number = tankCarEdit->text();
    const QString stored_number = stored ? text_of(*stored, QStringLiteral("NUM_TC")) : QString();
    // The duplicate and check-digit tests run only when the number differs from the stored one. A
    // new record left empty while moving back skips both.
    if (number != stored_number) {
        bool taken = false;
        if (!onWorkingRows([&] { taken = tank_car_in_working_table(number); }))
            return false;
        if (taken) {
            refuse(QStringLiteral("В данном задании уже есть цистерна с таким номером"), tankCarEdit);
            return false;
        }
        // A railway number carries a check digit; a slip is asked about
        // once, never refused. Its first digit is the wagon kind, never 0,
        // so a short number padded with zeros is not one.
        if (number.size() == 8 && !number.startsWith(QLatin1Char('0')) && number != confirmed_number_
            && !tank_car_check_digit_holds(number)) {
            if (!ui::ask_yes_no(QStringLiteral("Контрольная цифра номера цистерны не сходится. Оставить номер?"))) {
                tankCarEdit->setFocus();
                return false;
            }
            confirmed_number_ = number;
        }
    }

    // Example: on record 3 of 3 with step +1, the counters become 4 of 4 while the screen's record
    // is written as record 3; record 4 then shows blank.
    const int old_record = current_record_;
    const int old_count = record_count_;
    current_record_ += step;
    if (current_record_ > record_count_)
        record_count_ = current_record_;
    const TankCarRecord record = recordOnScreen();
    const bool written = onWorkingRows([&] {
        if (stored)
            update_working_record(old_record, record);
        else
            insert_working_record(old_record, record, QDateTime::currentDateTime());
    });
    if (!written) {
        // startOver has already reset the counters through prepareToShow, so they are not restored
        // here.
        if (started_over_)
            return false;
        // The window never points past a record that was not stored.
        current_record_ = old_record;
        record_count_ = old_count;
        previousButton->setEnabled(current_record_ != 1);
        return false;
    }
    previousButton->setEnabled(current_record_ != 1);
    showCounters();
    // Shows the record that is now current, either a stored one or a blank new one.
    onWorkingRows([this] { showRecord(); });
    return true;
}

void TaskEntryWindow::nextRecord()
{
    if (!storeRecord(+1))
        return;
    // Example: storing record 99 makes record 100 current and the count 100. previousRecord then
    // finds that blank, unstored last record and drops both counters back to 99.
    if (current_record_ < max_records_)
        return;
    // Record 100 is never kept: the task holds at most 99 tank cars.
    nextButton->setEnabled(false);
    previousRecord();
}

void TaskEntryWindow::previousRecord()
{
    // On record 1, Previous does nothing.
    if (current_record_ <= 1)
        return;
    // A record lacking the tank car number, the type or the product counts as blank.
    const bool blank = tankCarEdit->text().isEmpty() || typeNameLabel->text().isEmpty()
        || productNameLabel->text().isEmpty();
    bool stored = false;
    if (!db_work([&] { stored = working_record(current_record_).has_value(); }))
        return;
    // Only a new record is given up: a stored one goes through the checks
    // instead, so the counters never drop a row TTN_TIME still holds.
    if (recordCountLabel->text() == recordNumberLabel->text() && blank && !stored) {
        // The unfinished last record is given up; TTN_TIME never held it.
        --current_record_;
        --record_count_;
        showCounters();
        previousButton->setEnabled(current_record_ != 1);
        onWorkingRows([this] { showRecord(); });
        return;
    }
    // Any other record is stored, with its checks, and the window steps back one.
    storeRecord(-1);
}

void TaskEntryWindow::deleteRecord()
{
    // A deletion leaves fewer records, so Next is enabled again even after the limit was reached.
    nextButton->setEnabled(true);
    if (record_count_ == 1) {
        // Deleting the only record closes the window, and afterClose then empties the working
        // table.
        if (ui::ask_yes_no(QStringLiteral(
                "В данном задании всего одна цистерна!При ее удалении задание будет закрыто!Удалять?")))
            close();
        else
            tankCarEdit->setFocus();
        return;
    }
    // Both the record's number and the current count go to delete_working_record; on failure the
    // counters stay as they were.
    if (!onWorkingRows([this] { delete_working_record(current_record_, record_count_); }))
        return;
    --record_count_;
    // Example: deleting record 5 of 5 leaves 4 of 4; deleting record 2 of 5 leaves 2 of 4.
    if (current_record_ > record_count_)
        current_record_ = record_count_;
    previousButton->setEnabled(current_record_ != 1);
    showCounters();
    onWorkingRows([this] { showRecord(); });
    tankCarEdit->setFocus();
}

void TaskEntryWindow::viewTask()
{
    TaskViewWindow *view = task_view_window();
    // The view window gets the task number as the label shows it.
    view->setTaskNumber(taskNumberLabel->text());
    view->showModal();
}

void TaskEntryWindow::saveTask()
{
    // On the last record, a record with its number, type or product filled is stored only if the
    // operator agrees, and a failed store stops the save. If the operator declines, the task is
    // saved without that record.
    if (record_count_ == current_record_) {
        const bool filled = !tankCarEdit->text().isEmpty() || !typeNameLabel->text().isEmpty()
            || !productNameLabel->text().isEmpty();
        if (filled) {
            if (ui::ask_yes_no(QStringLiteral("Сохранять текущую запись?")) && !storeRecord(+1))
                return;
        } else if (recordCountLabel->text() == QStringLiteral("1")) {
            close();
            return;
        }
    } else if (!storeRecord(+1)) {
        return;
    }
    bool taken = false;
    const bool saved = onWorkingRows([this, &taken] {
        const QDateTime now = QDateTime::currentDateTime();
        if (mode == Mode::EditTask) {
            // save_edited_standard_task returning false means the task was taken.
            taken = !save_edited_standard_task(taskNumber(), operatorName, now);
        } else {
            const int number = save_new_standard_task(operatorName, now);
            // settings.next_task_number moves past the number the new task actually got, which may
            // differ from the peeked number shown.
            settings.next_task_number = following_task_number(number);
            taskNumberLabel->setText(QString::number(number));
        }
    });
    if (!saved)
        return; // the window stays open over the working table as it was
    if (taken) {
        // Nothing to keep editing: the task is no longer this PC's to change.
        show_message(task_taken_message(taskNumber()));
        close();
        return;
    }
    show_message(QStringLiteral("Задание сохранено"));
    // Closing after the message empties the working table through afterClose.
    close();
}

TaskEntryWindow *task_entry_window()
{
    // Created on first call and reused by both the operator choice window and the editing window.
    static TaskEntryWindow *instance = new TaskEntryWindow;
    return instance;
}

} // namespace zire::tasks
