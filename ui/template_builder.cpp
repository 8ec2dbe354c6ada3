#include "ui/template_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace {

// A vertical slider with its minimum at the top. Its controls are inverted so that Up and Down move the
// thumb the way they point, which would turn Left and Right round: Left moves it up a step as Up does,
// Right down as Down does, the way they step a horizontal slider towards its minimum and maximum.
class VerticalSlider : public QSlider {
  public:
    explicit VerticalSlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {
        setInvertedAppearance(true);
        setInvertedControls(true);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) {
            QSlider::keyPressEvent(event);
            return;
        }
        triggerAction(event->key() == Qt::Key_Left ? SliderSingleStepSub : SliderSingleStepAdd);
        event->accept();
    }
};

QPushButton* MakeButton(const DialogControl& c, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(c.text), parent);
    button->setAutoDefault(false);
    button->setCheckable(c.kind == ControlKind::kPushLikeCheck);
    button->setDefault(c.kind == ControlKind::kDefaultButton);
    return button;
}

QWidget* MakeControl(const DialogControl& c, QWidget* parent) {
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
        case ControlKind::kGroupBox:
            return new QGroupBox(text, parent);
        case ControlKind::kBlackFrame: {
            auto* frame = new QFrame(parent);
            frame->setFrameShape(QFrame::Box);
            return frame;
        }
        case ControlKind::kLabel:
            return new QLabel(text, parent);
        case ControlKind::kComboBox:
        case ControlKind::kDropDownList:
            return new QComboBox(parent);
        case ControlKind::kPushLikeCheck:
        case ControlKind::kPushButton:
        case ControlKind::kDefaultButton:
            return MakeButton(c, parent);
        case ControlKind::kRadioButton:
            return new QRadioButton(text, parent);
        case ControlKind::kCheckBox:
            return new QCheckBox(text, parent);
        case ControlKind::kIcon:
            return new QLabel(parent);
        case ControlKind::kTrackBar: {
            auto* slider = new QSlider(Qt::Horizontal, parent);
            slider->setRange(0, 100);  // a trackbar's range until the window sets its own
            slider->setTickPosition(QSlider::NoTicks);
            return slider;
        }
        case ControlKind::kEdit:
            return new QLineEdit(parent);
        case ControlKind::kCheckBoxLeftText: {
            auto* box = new QCheckBox(text, parent);
            box->setLayoutDirection(Qt::RightToLeft);
            return box;
        }
        case ControlKind::kIconButton: {
            // The icon stands for the text, which stays the button's name.
            QPushButton* button = MakeButton(c, parent);
            button->setFlat(true);
            button->setText(QString());
            button->setAccessibleName(text);
            return button;
        }
        case ControlKind::kVerticalSlider:
            // Minimum at the top; the keys and the wheel move the thumb the way they point.
            return new VerticalSlider(parent);
    }
    return new QWidget(parent);
}

// The control's pixel rectangle: labels without a size take their text's; drop-down lists keep the
// template's width and take their closed height (the template's height is the dropped list's).
QRect PlaceOf(const DialogControl& c, const DialogBaseUnits& units, QWidget* widget) {
    QRect rect = DialogUnitsToPixels(units, c.x, c.y, c.w, c.h);
    if (c.kind == ControlKind::kLabel && c.w == 0 && c.h == 0) rect.setSize(widget->sizeHint());
    if (c.kind == ControlKind::kComboBox || c.kind == ControlKind::kDropDownList)
        rect.setHeight(widget->sizeHint().height());
    return rect;
}

}  // namespace

BuiltTemplate BuildTemplate(QWidget* window, const DialogTemplate& t, const ControlFactory& factory) {
    BuiltTemplate built;
    window->setFont(DialogFont());
    window->setWindowTitle(QString::fromUtf8(t.caption));
    built.units = MeasureDialogBaseUnits(window->font());
    const QRect client = DialogUnitsToPixels(built.units, 0, 0, t.width, t.height);
    built.clientSize = client.size();
    for (const DialogControl& c : t.controls) {
        QWidget* widget = factory ? factory(c, window) : nullptr;
        if (widget == nullptr) widget = MakeControl(c, window);
        widget->setGeometry(PlaceOf(c, built.units, widget));
        if (c.id != -1) built.controls[c.id] = widget;
        built.all.emplace_back(&c, widget);
    }
    return built;
}

void MakeTopLevelWindow(QWidget* window) {
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    window->setAttribute(Qt::WA_QuitOnClose, false);
}
