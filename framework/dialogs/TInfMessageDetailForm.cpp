/*
 * Builds the detail message window in code: a word-wrapped text, the kind picture, "Ок", a hidden
 * "Отмена" and a "Подробнее" button that folds a read-only detail box in and out. The setters fill
 * the parts before the window is shown. FormLayout then stacks the parts under the text and fixes
 * the window's size; it runs on show and after every fold, because a shown or hidden box or
 * "Отмена" changes where the buttons go. Escape is routed to "Отмена" or to the fold button.
 */
#include "framework/dialogs/TInfMessageDetailForm.h"

#include "framework/controls/SetupMessageSkin.h"
#include "framework/controls/TvokButton.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokMemo.h"
#include "framework/controls/TvokSkinProvider.h"
#include "framework/controls/VokValue.h"
#include "framework/dialogs/InfMessageParts.h"
#include "framework/dialogs/TitleBarHold.h"

#include <QKeyEvent>
#include <QLabel>

namespace {

constexpr int kButtonHeight = 53;
constexpr int kGap = 15;
const QString kInfoDown = QStringLiteral("Подробнее ↓");
const QString kInfoUp = QStringLiteral("Подробнее ↑");

// Every button here is 53 high with a 20 px font; the caller places it.
TvokButton* MakeButton(QWidget* parent, const QString& text, int width, infmsg::ButtonPicture picture) {
    TvokButton* b = infmsg::MakeButton(parent, text, QSize(width, kButtonHeight), picture);
    b->setFont(infmsg::TahomaPx(20));
    return b;
}

} // namespace

TInfMessageDetailForm::TInfMessageDetailForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Сообщение"));
    setFont(infmsg::TahomaPx(13));
    resize(kClientWidth, 188);

    lbInfo = new TvokLabel(this);
    lbInfo->move(112, 34);
    lbInfo->setFixedWidth(kTextWidth);
    lbInfo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbInfo->setWordWrap(true);
    lbInfo->setFont(infmsg::TahomaPx(21));
    infmsg::DragWindowBy(lbInfo);

    btOk = MakeButton(this, QStringLiteral("Ок"), 220, infmsg::kTick);
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);

    Image1 = new QLabel(this);
    Image1->setGeometry(25, 25, infmsg::kPictureSize, infmsg::kPictureSize);
    infmsg::DragWindowBy(Image1);

    btCancel = MakeButton(this, QStringLiteral("Отмена"), 215, infmsg::kCancelSign);
    btCancel->hide();
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Only x 452 is final here; FormLayout sets its y with the other buttons.
    btInfo = MakeButton(this, kInfoDown, 224, infmsg::kInfoSign);
    btInfo->move(452, 0);
    connect(btInfo, &QPushButton::clicked, this, &TInfMessageDetailForm::btInfoClick);

    infmsg::HoldTitleBar(this);
    sSkinProvider = new TvokSkinProvider(this);

    mmInfo = new TvokMemo(this);
    mmInfo->setGeometry(112, 65, kTextWidth, 120);
    mmInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmInfo->setReadOnly(true);
    mmInfo->hide();

    // Warning is the picture until the caller sets a kind; SetDlgType may also widen the text.
    SetDlgType(TMsgDlgType::mtWarning);
    // The form is built (read from its resource, "Loaded"): its skin follows
    // the message windows' set-up.
    SetupMessageSkin(nullptr, *sSkinProvider);
}

void TInfMessageDetailForm::SetText(const std::string& Value) { lbInfo->setText(vok::WithLineBreaks(Value)); }

void TInfMessageDetailForm::SetTextDetail(const std::string& Value) { mmInfo->SetVokVal(Value); }

void TInfMessageDetailForm::SetColot(uint32_t Value) { infmsg::SetTextColour(lbInfo, Value); }

void TInfMessageDetailForm::SetDlgType(TMsgDlgType Value) {
    // A negative index means no picture; the label then takes the picture's column.
    FPicture = infmsg::ShowKindPicture(Image1, Value);
    if (FPicture < 0) {
        // Without its width limits the text spans the window less 20.
        lbInfo->setMinimumWidth(0);
        lbInfo->setMaximumWidth(QWIDGETSIZE_MAX);
        // Starting at the picture's x (25) with width() - 20, which is 672 in the 692-wide window.
        lbInfo->setGeometry(Image1->x(), lbInfo->y(), width() - 20, lbInfo->height());
    }
}

// Only visibility changes here; FormLayout puts the buttons side by side or centres "Ок".
void TInfMessageDetailForm::SetModalResult(bool Value) { btCancel->setVisible(Value); }

void TInfMessageDetailForm::FormLayout() {
    // The label gets the height its wrapped text needs at its width, so everything below follows
    // the text.
    lbInfo->resize(lbInfo->width(), lbInfo->heightForWidth(lbInfo->width()));
    const int textBottom = lbInfo->y() + lbInfo->height();
    int okTop = textBottom + kGap;
    if (!mmInfo->isHidden()) {
        mmInfo->move(mmInfo->x(), textBottom + kGap);
        // Worked case: the text at y 34 and 50 high ends at 84, the box goes to 99, and "Ок" goes
        // to 99 + 120 + 15 = 234.
        okTop = mmInfo->y() + mmInfo->height() + kGap;
    }
    // The picture is centred on the text's height, so it does not stay at the top when the text is
    // tall.
    Image1->move(Image1->x(), lbInfo->y() + lbInfo->height() / 2 - Image1->height() / 2);
    if (!btCancel->isHidden()) {
        btOk->move(5, okTop);
        btCancel->move(230, okTop);
    } else {
        btOk->move(230, okTop);
    }
    btCancel->move(btCancel->x(), okTop);
    btInfo->move(btInfo->x(), okTop);
    // The height is the buttons' row plus 50, e.g. 234 + 53 + 50 = 337; the width stays as it is.
    setFixedSize(width(), okTop + btOk->height() + 50);
}

void TInfMessageDetailForm::btInfoClick() {
    if (mmInfo->isHidden()) {
        btInfo->setText(kInfoUp);
        mmInfo->show();
    } else {
        btInfo->setText(kInfoDown);
        mmInfo->hide();
    }
    // Relaid after each toggle, since the box's 120 pixels come and go between the text and the
    // buttons.
    FormLayout();
}

void TInfMessageDetailForm::showEvent(QShowEvent* event) {
    // The layout runs before the base show, so the window appears at its final size.
    FormLayout();
    QDialog::showEvent(event);
}

void TInfMessageDetailForm::keyPressEvent(QKeyEvent* event) {
    // Other keys, and Escape with modifiers, go to QDialog; Enter there presses the default "Ок".
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    // With "Отмена" hidden, Escape never closes the window: it only opens or closes the details.
    if (!btCancel->isHidden())
        btCancel->click();
    else
        btInfo->click();
}
