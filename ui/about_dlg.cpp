/*
 * Builds the box's widgets from a dialog template and fills three labels from the version texts.
 * The constructor names each label after its control id, and Line finds it again by that name, so
 * the widgets must exist before OnInitDialog runs. Open does the steps in that order.
 */
#include "ui/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "core/app.h"
#include "res/control_ids.h"
#include "ui/app_icons.h"
#include "ui/template_builder.h"

namespace {

constexpr int kIconPixels = 32;  // a dialog's icon control shows the large icon

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

AboutBox::AboutBox(QWidget* owner, CVarnelApp& app) : QDialog(owner), m_app(app) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const BuiltTemplate built = BuildTemplate(this, AboutDialogTemplate());
    setFixedSize(built.clientSize);
    for (const auto& [control, widget] : built.all) {
        if (control->kind != ControlKind::kIcon) continue;
        auto* icon = static_cast<QLabel*>(widget);
        icon->setPixmap(ProgramIcon().pixmap(kIconPixels, kIconPixels));
        icon->resize(kIconPixels, kIconPixels);
    }
    // OnInitDialog uses what Line returns unchecked, so every id it fills must be named here.
    for (int id : {kIdAboutProduct, kIdAboutLegal, kIdAboutCompany}) {
        auto* line = static_cast<QLabel*>(built.controls.at(id));
        line->setObjectName(QString::number(id));
        line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    auto* ok = static_cast<QPushButton*>(built.controls.at(kIdAboutOk));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QLabel* AboutBox::Line(int id) const {
    return findChild<QLabel*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

int AboutBox::OnInitDialog() {
    // Returning before any setText is what leaves the template's own text in place.
    if (ReadVersionInfo(m_app) == 0) return 1;
    Line(kIdAboutProduct)->setText(Text(ProductLine(m_app)));
    Line(kIdAboutLegal)->setText(Text(m_app.m_legalNotice));
    Line(kIdAboutCompany)->setText(Text(m_app.m_companyName + "\n" + m_app.m_contactLine));
    return 1;
}

AboutBox* AboutBox::Open(QWidget* owner, CVarnelApp& app) {
    auto* box = new AboutBox(owner, app);
    // The pointer Open returns is therefore good only until the box is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->OnInitDialog();
    // Unlike exec(), this starts no event loop of its own.
    box->open();
    return box;
}
