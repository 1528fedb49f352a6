#pragma once
// The configuration dialog's window: a thin view over the host's dialog model. Every
// rule (the percentage's steps and range, what OK checks and writes) is the model's;
// this file shows the model, passes the user's actions to it and shows its answers.

#include "host/config_dialog_model.h"

#include <QDialog>
#include <QSpinBox>

#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace dialog {

class PictureWidget;
class PreviewPane;

// The percentage: shown as the model holds it (a stored value may lie outside the
// range until OK corrects it); the arrows, keys and wheel only ask the model to step.
class PercentSpinBox : public QSpinBox {
public:
    explicit PercentSpinBox(QWidget* parent = nullptr);
    void showPercent(int percent);
    std::function<void(int steps)> onStep;

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
};

struct ConfigWindowOptions {
    QString saverProgram;  // started for the preview; empty: no preview
    QString helpPage;      // opened by Help... and F1; empty: not installed
};

class ConfigWindow : public QDialog {
public:
    explicit ConfigWindow(host::ConfigDialogModel model, const ConfigWindowOptions& options,
                          QWidget* parent = nullptr);
    ~ConfigWindow() override;

    const host::ConfigDialogModel& model() const { return model_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void fillList();
    void listSelectionChanged();
    void showSelections();
    void selectAllLines();
    void deselectAllLines();
    void stepPercent(int steps);
    void okPressed();
    void showHelp();
    void previewCurrentLine();
    void centreOnDesktop();

    host::ConfigDialogModel model_;
    ConfigWindowOptions options_;
    bool shownOnce_ = false;
    bool fillingList_ = false;

    PictureWidget* picture_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* deselectAll_ = nullptr;
    PercentSpinBox* percent_ = nullptr;
    QSpinBox* delay_ = nullptr;
    QSpinBox* idleMinutes_ = nullptr;
    QSpinBox* paintSeconds_ = nullptr;
    QCheckBox* samePicture_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
    QLabel* version_ = nullptr;
    PreviewPane* preview_ = nullptr;
    QLabel* previewName_ = nullptr;
};

} // namespace dialog
