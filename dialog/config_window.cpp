/*
 * Shows the saver's settings in a dialog and keeps a live preview in step with them. The
 * constructor builds the widgets, fills them from the model and only then connects their signals,
 * so filling them neither writes to the model nor starts a preview. After that, edits go into the
 * model first; for the percentage and the two select buttons, the widgets are then redrawn from
 * the model's answer. Changes to the current line, the percentage or the painting time lead to
 * previewCurrentLine, which sends a request once the window is visible. Closing goes through
 * done(), which stops the preview and tells the model of a cancel.
 */
#include "dialog/config_window.h"

#include "dialog/dialog_paths.h"
#include "dialog/picture_widget.h"
#include "dialog/preview_pane.h"
#include "host/picture_layout.h"
#include "host/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <cstdlib>

namespace dialog {

namespace {

constexpr int kPercentMin = host::kMinPercent;
constexpr int kPercentMax = host::kMaxPercent;
// The spin boxes offer up to a day; a stored value beyond that is kept as it is.
constexpr int kSecondsMax = 24 * 60 * 60;

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A seconds field over a stored value that may be anything a DWORD held: the range
// always includes it, so an untouched field writes back exactly what was stored.
void showSeconds(QSpinBox* box, int seconds)
{
    // A stored 100000 widens the range to 0..100000, and a stored -5 gives -5..86400. The range
    // has to be set before the value, because setValue clamps to the range in force.
    box->setRange(std::min(0, seconds), std::max(kSecondsMax, seconds));
    box->setValue(seconds);
}

} // namespace

PercentSpinBox::PercentSpinBox(QWidget* parent)
    : QSpinBox(parent)
{
    setAlignment(Qt::AlignCenter);
    setSingleStep(host::kPercentStep);
    lineEdit()->setReadOnly(true);  // changed in steps only, as the arrows offer
    setAccelerated(false);
}

void PercentSpinBox::showPercent(int percent)
{
    // The range is worked out afresh on each call, so once the model's percentage is back within
    // the limits the widened range shrinks to them again.
    setRange(std::min(percent, kPercentMin), std::max(percent, kPercentMax));
    setValue(percent);
}

void PercentSpinBox::stepBy(int steps)
{
    // The base class is deliberately not called: the number shown changes only when the owner
    // answers with showPercent. Without an onStep the arrows do nothing.
    if (onStep)
        onStep(steps);
}

QAbstractSpinBox::StepEnabled PercentSpinBox::stepEnabled() const
{
    // From a stored value outside the range, either step brings it back inside.
    StepEnabled enabled = StepNone;
    if (value() != kPercentMax)
        enabled |= StepUpEnabled;
    if (value() != kPercentMin)
        enabled |= StepDownEnabled;
    return enabled;
}

ConfigWindow::ConfigWindow(host::ConfigDialogModel model, const ConfigWindowOptions& options, QWidget* parent)
    : QDialog(parent)
    , model_(std::move(model))
    , options_(options)
{
    setWindowTitle(QStringLiteral("Daubery Configuration"));
    // buildLayout reads model_ and options_ and creates every widget used below, so it has to come
    // first.
    buildLayout();
    fillList();
    percent_->showPercent(model_.percent);
    showSeconds(delay_, model_.delaySeconds);
    showSeconds(paintSeconds_, model_.paintSeconds);
    // A stored value outside the idle range is clamped in the box only. The signal is not
    // connected yet, so the model keeps what was stored until the user changes the field.
    idleMinutes_->setValue(model_.idleMinutes);
    samePicture_->setChecked(model_.samePicture);

    connect(list_, &QListWidget::itemSelectionChanged, this, &ConfigWindow::listSelectionChanged);
    connect(list_, &QListWidget::currentRowChanged, this, &ConfigWindow::previewCurrentLine);
    // The line being previewed is set in bold, so it shows among selected lines too.
    connect(list_, &QListWidget::currentItemChanged, this, [](QListWidgetItem* now, QListWidgetItem* before) {
        // Either item may be null: there is no previous item when the first one becomes current,
        // and no new one when the list empties.
        for (auto [item, bold] : {std::pair{before, false}, std::pair{now, true}}) {
            if (item == nullptr)
                continue;
            QFont font = item->font();
            font.setBold(bold);
            item->setFont(font);
        }
    });
    connect(selectAll_, &QPushButton::clicked, this, &ConfigWindow::selectAllLines);
    connect(deselectAll_, &QPushButton::clicked, this, &ConfigWindow::deselectAllLines);
    percent_->onStep = [this](int steps) { stepPercent(steps); };
    connect(delay_, &QSpinBox::valueChanged, this, [this](int value) { model_.delaySeconds = value; });
    // The painting time affects how the preview plays, so unlike the delay it also asks for a new
    // preview.
    connect(paintSeconds_, &QSpinBox::valueChanged, this, [this](int value) {
        model_.paintSeconds = value;
        previewCurrentLine();
    });
    connect(idleMinutes_, &QSpinBox::valueChanged, this, [this](int value) { model_.idleMinutes = value; });
    connect(samePicture_, &QCheckBox::toggled, this, [this](bool on) { model_.samePicture = on; });
    connect(ok_, &QPushButton::clicked, this, &ConfigWindow::okPressed);
    connect(cancel_, &QPushButton::clicked, this, &ConfigWindow::reject);
    connect(help_, &QPushButton::clicked, this, &ConfigWindow::showHelp);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &ConfigWindow::showHelp);

    // Each call places its second widget right after its first, so the pairs have to be listed in
    // order from the start of the chain to its end.
    setTabOrder(list_, selectAll_);
    setTabOrder(selectAll_, deselectAll_);
    setTabOrder(deselectAll_, percent_);
    setTabOrder(percent_, paintSeconds_);
    setTabOrder(paintSeconds_, delay_);
    setTabOrder(delay_, idleMinutes_);
    setTabOrder(idleMinutes_, samePicture_);
    setTabOrder(samePicture_, ok_);
    setTabOrder(ok_, cancel_);
    setTabOrder(cancel_, help_);
    list_->setFocus();
}

ConfigWindow::~ConfigWindow()
{
    // Covers a window destroyed without passing through done(). The pane is a child widget,
    // deleted only after this body has run, so the pointer is still valid. After a normal close
    // this is a second stop().
    preview_->stop();
}

void ConfigWindow::buildLayout()
{
    image::RgbPicture art = host::dialogPictureRgb();
    picture_ = new PictureWidget(art.width, art.height, art.pixels.data(), this);
    picture_->setObjectName(QStringLiteral("picture"));

    auto* artBox = new QGroupBox(QStringLiteral("Available Art"), this);
    list_ = new QListWidget(artBox);
    list_->setObjectName(QStringLiteral("artList"));
    // In this mode a click toggles one line and leaves the others alone, so the current line and
    // the selected lines are separate things: the first is previewed, the second are written to
    // the model.
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setUniformItemSizes(true);
    list_->setAccessibleName(QStringLiteral("Available Art"));
    selectAll_ = new QPushButton(QStringLiteral("Select All"), artBox);
    selectAll_->setObjectName(QStringLiteral("selectAll"));
    deselectAll_ = new QPushButton(QStringLiteral("Deselect All"), artBox);
    deselectAll_->setObjectName(QStringLiteral("deselectAll"));
    auto* selectRow = new QHBoxLayout;
    selectRow->addWidget(selectAll_);
    selectRow->addStretch(1);
    selectRow->addWidget(deselectAll_);
    auto* artLayout = new QVBoxLayout(artBox);
    artLayout->addWidget(list_, 1);
    artLayout->addLayout(selectRow);

    auto* percentBox = new QGroupBox(QStringLiteral("Percentage of Screen"), this);
    percent_ = new PercentSpinBox(percentBox);
    percent_->setObjectName(QStringLiteral("percent"));
    percent_->setAccessibleName(QStringLiteral("Percentage of Screen"));
    percent_->setMinimumWidth(percent_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) * 2);
    auto* percentLayout = new QHBoxLayout(percentBox);
    percentLayout->addStretch(1);
    percentLayout->addWidget(percent_);
    percentLayout->addStretch(1);

    auto* timingBox = new QGroupBox(QStringLiteral("Timing"), this);
    delay_ = new QSpinBox(timingBox);
    delay_->setObjectName(QStringLiteral("delay"));
    delay_->setSuffix(QStringLiteral(" s"));
    delay_->setToolTip(QStringLiteral("How long a finished picture stays on the screen"));
    paintSeconds_ = new QSpinBox(timingBox);
    paintSeconds_->setObjectName(QStringLiteral("paintSeconds"));
    paintSeconds_->setSuffix(QStringLiteral(" s"));
    // Qt shows this text in place of the number at the bottom of the range, which showSeconds puts
    // at 0 unless the stored value is negative.
    paintSeconds_->setSpecialValueText(QStringLiteral("Fastest"));
    paintSeconds_->setToolTip(QStringLiteral("About how long painting one picture takes; "
                                             "the lowest value paints as fast as the machine can"));
    auto* timingLayout = new QFormLayout(timingBox);
    timingLayout->addRow(QStringLiteral("&Paint for:"), paintSeconds_);
    timingLayout->addRow(QStringLiteral("&Then show for:"), delay_);
    idleMinutes_ = new QSpinBox(timingBox);
    idleMinutes_->setObjectName(QStringLiteral("idleMinutes"));
    idleMinutes_->setRange(host::kMinIdleMinutes, host::kMaxIdleMinutes);
    idleMinutes_->setSuffix(QStringLiteral(" min"));
    idleMinutes_->setToolTip(QStringLiteral("On Wayland, how long the computer is left alone before "
                                            "'daubery idle' starts the saver"));
    timingLayout->addRow(QStringLiteral("Start after &idle:"), idleMinutes_);
    samePicture_ = new QCheckBox(QStringLiteral("&Same picture on every monitor"), timingBox);
    samePicture_->setObjectName(QStringLiteral("samePicture"));
    samePicture_->setToolTip(QStringLiteral("Unticked, each monitor plays a piece of its own"));
    timingLayout->addRow(samePicture_);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    help_ = new QPushButton(QStringLiteral("Help..."), this);
    help_->setObjectName(QStringLiteral("help"));

    version_ = new QLabel(fromUtf8(host::versionText()), this);
    version_->setObjectName(QStringLiteral("version"));
    version_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* previewBox = new QGroupBox(QStringLiteral("Preview"), this);
    preview_ = new PreviewPane(options_.saverProgram, previewBox);
    preview_->setObjectName(QStringLiteral("preview"));
    // The pane keeps its preferred size, so enlarging the window gives the extra room to the other
    // widgets.
    preview_->setFixedSize(preview_->sizeHint());
    if (model_.lines.empty())
        preview_->setIdleText(QStringLiteral("There is no art to preview."));
    previewName_ = new QLabel(previewBox);
    previewName_->setObjectName(QStringLiteral("previewName"));
    previewName_->setAlignment(Qt::AlignCenter);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->addWidget(preview_, 0, Qt::AlignHCenter);
    previewLayout->addWidget(previewName_);

    auto* settingsRow = new QHBoxLayout;
    settingsRow->addWidget(percentBox, 1);
    settingsRow->addWidget(timingBox, 1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    for (QPushButton* button : {ok_, cancel_, help_})
        buttonRow->addWidget(button);

    // Picture and art on the left, the preview and the settings on the right; the
    // version and the buttons share the bottom line.
    auto* grid = new QGridLayout(this);
    // The left column holds the picture in row 0 and the art in rows 1 and 2; the right holds the
    // preview in rows 0 and 1 and the settings in row 2. Row 1 takes the spare height, which lets
    // the art list grow.
    grid->addWidget(picture_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(artBox, 1, 0, 2, 1);
    grid->addWidget(previewBox, 0, 1, 2, 1);
    grid->addLayout(settingsRow, 2, 1);
    grid->addWidget(version_, 3, 0);
    grid->addLayout(buttonRow, 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
}

void ConfigWindow::fillList()
{
    fillingList_ = true;
    list_->clear();
    for (std::size_t i = 0; i < model_.lines.size(); ++i) {
        auto* item = new QListWidgetItem(fromUtf8(model_.lines[i].displayName), list_);
        // Each item carries its index into model_.lines, and the other methods find the line
        // through it rather than through the row. Adding or removing lines in the model therefore
        // calls for a new fillList.
        item->setData(Qt::UserRole, static_cast<qulonglong>(i));
        item->setToolTip(fromUtf8(model_.lines[i].path));
        item->setSelected(model_.lines[i].selected);
    }
    // The caret starts on the first line without changing what is selected.
    if (list_->count() > 0)
        list_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    fillingList_ = false;
    // The handler that sets the current line in bold is not connected during construction, so the
    // first line gets its bold font here.
    if (QListWidgetItem* current = list_->currentItem()) {
        QFont font = current->font();
        font.setBold(true);
        current->setFont(font);
    }
}

void ConfigWindow::listSelectionChanged()
{
    // Set while code, not the user, is changing the selection; the model is then the source and
    // must not be written from the list.
    if (fillingList_)
        return;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        auto index = item->data(Qt::UserRole).toULongLong();
        if (index < model_.lines.size())
            model_.lines[index].selected = item->isSelected();
    }
}

void ConfigWindow::showSelections()
{
    // Each setSelected may emit itemSelectionChanged, whose handler copies all rows into the
    // model. Without the flag, Select All on three unselected lines would go wrong: selecting row
    // 0 would write rows 1 and 2 back as unselected before the loop reached them.
    fillingList_ = true;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        auto index = item->data(Qt::UserRole).toULongLong();
        if (index < model_.lines.size())
            item->setSelected(model_.lines[index].selected);
    }
    fillingList_ = false;
}

void ConfigWindow::selectAllLines()
{
    // The model is changed first and the list then redrawn from it; the reverse order would show
    // the old selection.
    host::selectAll(model_);
    showSelections();
}

void ConfigWindow::deselectAllLines()
{
    host::deselectAll(model_);
    showSelections();
}

void ConfigWindow::stepPercent(int steps)
{
    // Several steps at once, as Page Up sends, are passed on one by one, so the model applies its
    // rules to each. A call with -3 makes three calls with -kPercentStep.
    for (int i = 0; i < std::abs(steps); ++i)
        host::stepPercent(model_, steps > 0 ? host::kPercentStep : -host::kPercentStep);
    percent_->showPercent(model_.percent);
    previewCurrentLine();
}

void ConfigWindow::okPressed()
{
    // Copies the list's selection once more, so that pressOk judges and saves exactly what is on
    // screen.
    listSelectionChanged();
    switch (host::pressOk(model_)) {
    case host::OkOutcome::Saved:
        // accept() ends in done() with Accepted, so pressCancel is not called after a save.
        accept();
        return;
    case host::OkOutcome::BelowMinimum:
        QApplication::beep();
        QMessageBox::warning(this, QString::fromUtf8(host::kConfigErrorCaption),
                             QString::fromUtf8(host::kBelowMinimumMessage));
        break;
    case host::OkOutcome::AboveMaximum:
        QApplication::beep();
        QMessageBox::warning(this, QString::fromUtf8(host::kConfigErrorCaption),
                             QString::fromUtf8(host::kAboveMaximumMessage));
        break;
    case host::OkOutcome::NotSaved: {
        // Nothing was lost: the dialog stays open with the user's choices.
        QString why = QString::fromStdString(host::settingsSaveError());
        QString text = QString::fromUtf8(host::kNotSavedMessage);
        if (!why.isEmpty())
            text += QStringLiteral("\n\n") + why;
        QMessageBox::warning(this, QString::fromUtf8(host::kConfigErrorCaption), text);
        break;
    }
    }
    // Reached by every outcome but Saved. pressOk takes the model itself and may have altered the
    // percentage, so the box and the preview are brought back in line with it.
    percent_->showPercent(model_.percent);
    previewCurrentLine();
}

void ConfigWindow::showHelp()
{
    if (options_.helpPage.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Daubery"),
                             QStringLiteral("The help page is not installed."));
        return;
    }
    if (!openInBrowser(options_.helpPage)) {
        QMessageBox::warning(this, QStringLiteral("Daubery"),
                             QStringLiteral("xdg-open could not be started to show the help page %1")
                                 .arg(options_.helpPage));
    }
}

void ConfigWindow::previewCurrentLine()
{
    PreviewRequest request;
    // Only the request is clamped. The model keeps an out-of-range stored value, which OK still
    // has to judge.
    request.percent = std::clamp(model_.percent, kPercentMin, kPercentMax);
    request.paintSeconds = model_.paintSeconds;
    QListWidgetItem* item = list_->currentItem();
    if (item != nullptr) {
        auto index = item->data(Qt::UserRole).toULongLong();
        // With no current item, or an index beyond the lines, macroPath stays empty and the
        // request names no piece.
        if (index < model_.lines.size())
            request.macroPath = fromUtf8(model_.lines[index].path);
        previewName_->setText(item->text());
    } else {
        previewName_->clear();
    }
    // Before the window is shown only the name is updated; showEvent calls this method again to
    // make the first request.
    if (isVisible())
        preview_->request(request);
}

void ConfigWindow::centreOnDesktop()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen known, the window stays wherever the window system puts it.
    if (screen == nullptr)
        return;
    // This is the full screen, including any space taken by panels. A window 800 wide on a screen
    // 1920 wide starting at 0 gets x = (1920 - 800) / 2 = 560.
    QRect desktop = screen->geometry();
    QSize size = frameGeometry().size();
    int x = desktop.left() + (desktop.width() - size.width()) / 2;
    int y = desktop.top() + (desktop.height() - size.height()) / 2;
    x = std::max(0, std::min(x, desktop.width() - size.width() - 1));
    y = std::max(0, std::min(y, desktop.height() - size.height() - 1));
    move(x, y);
}

void ConfigWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can receive further show events, for example after being hidden. Those must not
    // move a window the user has placed, nor repeat the warning about missing art.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    centreOnDesktop();
    previewCurrentLine();
    if (model_.noArt) {
        // Queued, so the dialog is on screen behind the warning.
        QTimer::singleShot(0, this, [this] {
            // Passing this as the timer's context drops the call if the window is destroyed before
            // the event loop gets to it.
            QMessageBox::warning(this, QString::fromUtf8(host::kNoArtCaption),
                                 QString::fromUtf8(host::kNoArtMessage));
        });
    }
}

void ConfigWindow::done(int result)
{
    // accept(), reject() and the window's close button all arrive here, so the preview is stopped
    // whichever way the dialog ends.
    preview_->stop();
    // Any result other than Accepted counts as a cancel. The model is told before the base class
    // hides the dialog and emits its finished signals, so whoever handles those sees the model
    // already cancelled.
    if (result != QDialog::Accepted)
        host::pressCancel(model_);
    QDialog::done(result);
}

} // namespace dialog
