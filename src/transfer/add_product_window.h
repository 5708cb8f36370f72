// The window "Добавление типа топлива": a product code the console sent and NP lacks gets its name.
#pragma once
#include "zdialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zire::ui {
class RowList;
}

namespace zire::transfer {

class AddProductWindow : public ui::ZDialog {
    Q_OBJECT
public:
    enum class Outcome { None, Added, Failed };

    explicit AddProductWindow(QWidget *parent = nullptr);

    void setProductCode(const QString &code);
    void prepareToShow() override;
    bool mayClose() override;
    bool nameEditKey(int key);  // Enter adds the name, every product's name counting
    void addProduct();          // "Добавить": only live products' names count

    Outcome outcome() const { return outcome_; }
    // KODNP of the added product as text, "-1" when the database failed.
    QString productKey = QStringLiteral("-1");

    QLabel *warningLabel;
    QLabel *codeCaption;
    QLabel *nameCaption;
    QLabel *codeLabel;
    QLabel *listCaption;
    QLineEdit *nameEdit;
    ui::RowList *productList;
    QPushButton *addButton;

private:
    void addName(bool live_only);
    Outcome outcome_ = Outcome::None;
};

// Shows the window for a code and returns the product key it leaves: the new
// KODNP, or "-1" when the database failed. It cannot be closed before either.
QString ask_product_code(const QString &code, QWidget *parent);

} // namespace zire::transfer
