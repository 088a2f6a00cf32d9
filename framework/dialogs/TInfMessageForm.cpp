/*
 * Builds the short message window in code and fits its text to both a line limit and the screen.
 * SetText keeps the whole text for the copy button. It shows at most ten CR LF breaks and, if the
 * wrapped rows still need more height than the screen allows, searches for the longest beginning
 * that fits with "...". Measuring is done by setting probe texts on the label itself, so the shown
 * text is set last. FormLayout, run on show, sizes the window to the label's final height and
 * moves the buttons along with its bottom.
 */
#include "framework/dialogs/TInfMessageForm.h"

#include "framework/controls/SetupMessageSkin.h"
#include "framework/controls/TvokButton.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokSkinProvider.h"
#include "framework/controls/VokValue.h"
#include "framework/dialogs/InfMessageParts.h"
#include "framework/dialogs/TitleBarHold.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

// The buttons keep their distance to the bottom edge (221 - 152 at design).
constexpr int kButtonsFromBottom = 69;
// The window's height besides its text (FormLayout), and what a window
// manager may add around it (title bar, borders).
constexpr int kBelowText = 72;
constexpr int kFrameReserve = 48;

TvokButton* MakeButton(QWidget* parent, const QString& text, int x, int width, infmsg::ButtonPicture picture) {
    // All three buttons are 57 high and start at y 152; FormLayout moves them to the final bottom.
    TvokButton* b = infmsg::MakeButton(parent, text, QSize(width, 57), picture);
    b->move(x, 152);
    return b;
}

// Where a UTF-8 text may be cut: before each of its characters, and at its end.
std::vector<size_t> CharacterStarts(const std::string& text) {
    // Only a byte of the form 10xxxxxx continues a character, so it is skipped: for "a" followed
    // by a two-byte character the result is {0, 1, 3}, and an empty text gives {0}.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

} // namespace

TInfMessageForm::TInfMessageForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Сообщение"));
    setFont(infmsg::TahomaPx(13));
    resize(kClientWidth, 221);

    // Centred by FormLayout unless "Отмена" is shown; then it stays at 202 and "Отмена" sits at
    // 405.
    btOk = MakeButton(this, QStringLiteral("Ок"), 202, 185, infmsg::kTick);
    btOk->setFont(infmsg::TahomaPx(27));
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);

    Image1 = new QLabel(this);
    Image1->setGeometry(25, 25, infmsg::kPictureSize, infmsg::kPictureSize);
    infmsg::DragWindowBy(Image1);

    btCancel = MakeButton(this, QStringLiteral("Отмена"), 405, 185, infmsg::kCancelSign);
    btCancel->hide();
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The button starts hidden; SetText shows it only for a cut or overflowing text.
    btCopyText = MakeButton(this, QStringLiteral("Скопировать текст в буфер"), 16, 169, infmsg::kTick);
    btCopyText->setIcon(QIcon());
    btCopyText->hide();
    connect(btCopyText, &QPushButton::clicked, this, &TInfMessageForm::btCopyTextClick);

    infmsg::HoldTitleBar(this);
    sSkinProvider = new TvokSkinProvider(this);

    // The interval is set, but the timer is not started here.
    AutoCloseTimer = new QTimer(this);
    AutoCloseTimer->setInterval(3000);
    connect(AutoCloseTimer, &QTimer::timeout, this, &TInfMessageForm::AutoCloseTimerTimer);

    Label1 = new TvokLabel(this);
    Label1->move(113, 14);
    Label1->setFixedWidth(kLabelWidth);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setFont(infmsg::TahomaPx(21));

    SetDlgType(TMsgDlgType::mtInformation);
    // The form is built (read from its resource, "Loaded"): its skin follows
    // the message windows' set-up.
    SetupMessageSkin(nullptr, *sSkinProvider);
}

std::string TInfMessageForm::CutText(const std::string& text, bool& cut) {
    size_t from = 0;
    // Worked case: with exactly ten CR LF breaks all ten are found, so the text is cut just after
    // the tenth CR even if nothing follows it.
    for (int breaks = 0; breaks < kMaxBreaks; ++breaks) {
        const size_t at = text.find("\r\n", from);
        if (at == std::string::npos) {
            cut = false;
            return text;
        }
        from = at + 1; // the rest begins with the LF
    }
    cut = true;
    // The result ends with the tenth CR and then "...", and cut reports true.
    return text.substr(0, from) + "...";
}

void TInfMessageForm::SetText(const std::string& Value) {
    // The whole text is kept apart, since btCopyTextClick copies it rather than the shortened one.
    FText = Value;
    bool cut = false;
    FShown = CutText(Value, cut);
    // Ten lines may still wrap into more rows than the screen can show.
    const int maxHeight = MaxTextHeight();
    if (TextHeight(vok::WithLineBreaks(FShown)) > maxHeight) {
        CutToFit(maxHeight);
        cut = true;
    }
    // TextHeight and CutToFit leave probe texts in the label, so the shown text is put back here.
    // This must come before Overflows, which measures the label's current text.
    Label1->setText(vok::WithLineBreaks(FShown));
    btCopyText->setVisible(cut || Overflows());
}

int TInfMessageForm::TextHeight(const QString& text) {
    // Side effect: this replaces the label's text, and callers must restore it.
    Label1->setText(text);
    return Label1->heightForWidth(Label1->width());
}

int TInfMessageForm::MaxTextHeight() {
    // One row of a single letter is the floor, so a tiny or missing screen still shows a line.
    const int row = TextHeight(QStringLiteral("Ж"));
    const QScreen* shown = screen();
    if (shown == nullptr)
        return row;
    // For example, an available height of 1080 gives 1080 - 48 - (14 + 57 + 72) = 889.
    const int room =
        shown->availableGeometry().height() - kFrameReserve - (Label1->y() + btOk->height() + kBelowText);
    return std::max(row, room);
}

bool TInfMessageForm::Overflows() const {
    const int width = Label1->width();
    // A height of 2^20 keeps the height from limiting the box, so only an unbreakable line can
    // make its width exceed the label's.
    const QRect bounds(0, 0, width, 1 << 20);
    return QFontMetrics(Label1->font()).boundingRect(bounds, Qt::TextWordWrap, Label1->text()).width() > width;
}

void TInfMessageForm::CutToFit(int maxHeight) {
    const std::vector<size_t> starts = CharacterStarts(FShown);
    const auto fits = [&](size_t end) {
        return TextHeight(vok::WithLineBreaks(FShown.substr(0, end) + "...")) <= maxHeight;
    };
    // The longest beginning that fits with "..." after it.
    size_t lo = 0;
    // The indexes run over the character starts. lo = 0 (an empty beginning plus "...") is
    // accepted without a check, so the result is never empty of "...".
    size_t hi = starts.size() - 1;
    while (lo < hi) {
        // Rounding up keeps lo = mid moving forward. For example, with starts of size 5, lo 0 and
        // hi 4: mid 2 fits, so lo = 2; mid 3 fails, so hi = 2; two characters are kept.
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(starts[mid]))
            lo = mid;
        else
            hi = mid - 1;
    }
    // Each fits call sets the label's text, so this costs about log2 of the character count in
    // layouts.
    FShown = FShown.substr(0, starts[lo]) + "...";
}

void TInfMessageForm::SetColor(uint32_t Value) { infmsg::SetTextColour(Label1, Value); }

void TInfMessageForm::SetDlgType(TMsgDlgType Value) {
    FPicture = infmsg::ShowKindPicture(Image1, Value);
    // A custom message's text takes the picture's place; asked for the
    // window's width less 20, it keeps its fixed width.
    if (FPicture < 0)
        Label1->move(Image1->x(), Label1->y());
}

void TInfMessageForm::FormLayout() {
    // The fixed height follows the final text; a width that never changes is what makes
    // heightForWidth hold.
    Label1->setFixedHeight(Label1->heightForWidth(Label1->width()));
    if (btCancel->isHidden())
        btOk->move(Label1->x() + (Label1->width() - btOk->width()) / 2, btOk->y());
    // For example, a 25-high label gives 14 + 25 + 57 + 72 = 168, and the buttons go to y 99.
    const int height = Label1->y() + Label1->height() + btOk->height() + kBelowText;
    setFixedSize(kClientWidth, height);
    for (TvokButton* b : {btOk, btCancel, btCopyText})
        b->move(b->x(), height - kButtonsFromBottom);
}

void TInfMessageForm::showEvent(QShowEvent* event) {
    FormLayout();
    QDialog::showEvent(event);
    // Restoring, raising and activating happen after the base show, so a message is not left
    // minimized or behind other windows.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TInfMessageForm::btCopyTextClick() { QApplication::clipboard()->setText(QString::fromStdString(FText)); }

void TInfMessageForm::AutoCloseTimerTimer() {
    // Stopped first so a second timeout cannot call done again; closing counts as "Ок".
    AutoCloseTimer->stop();
    done(QDialog::Accepted);
}
