// The configuration dialog's view, driven as a user would (clicks and keys), over the
// real dialog model and real settings files in a scratch folder.

#include "dialog/config_window.h"
#include "dialog/dialog_paths.h"
#include "dialog/picture_widget.h"
#include "dialog/preview_pane.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <csignal>
#include <memory>

using dialog::ConfigWindow;
using dialog::ConfigWindowOptions;

namespace {

// Scratch settings and art: XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_STATE_HOME point
// into a fresh folder, and the profile names its art/ folder as the install folder.
class Scratch {
public:
    // Points the process at a private set of folders. The environment belongs to the whole
    // process, so the Scratch built last is the one in effect, and programs started through
    // QProcess inherit it. Build it before opening a dialog or model.
    Scratch()
    {
        // The folders must exist before anything is written, since opening a QFile for writing
        // does not create missing parents.
        for (const char* sub : {"config/daubery", "data", "state", "art", "bin"})
            QDir(root_.path()).mkpath(QString::fromLatin1(sub));
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        qputenv("XDG_STATE_HOME", path("state").toUtf8());
        writeFile("config/daubery/daubery.ini", "[Daubery]\nInstallPath=" + path("art").toUtf8() + "\n");
    }

    QString path(const QString& relative) const { return root_.filePath(relative); }

    // A macro file with just its title: enough for the art list.
    QString addMacro(const QString& fileName, const QByteArray& title)
    {
        // The explicit length 2 sets how many marker bytes are taken. A single length byte
        // follows, so a title may have at most 255 bytes: "Alpha" gives FF FF 05 and then its five
        // letters.
        QByteArray bytes("\xFF\xFF", 2);
        bytes.append(static_cast<char>(title.size()));
        bytes.append(title);
        writeFile("art/" + fileName, bytes);
        return path("art/" + fileName);
    }

    // Values under the saver's key, in the settings file's own format.
    void writeSettings(const QByteArray& values)
    {
        // The text is appended straight after the key's header, so each value must end its own
        // line. It may also open further sections, as showsEveryTextAndTheStoredState does for
        // MacroList.
        writeFile("config/daubery/settings.reg",
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery]\n" + values);
    }

    // Raw bytes, for comparing the file before and after an action. A file that can't be opened
    // gives an empty array, the same as an empty file.
    QByteArray settingsBytes() const
    {
        QFile file(path("config/daubery/settings.reg"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Replaces the whole file. QVERIFY returns from the enclosing function when it fails, so this
    // has to stay void, and a failure here is recorded but does not itself stop the calling test.
    void writeFile(const QString& relative, const QByteArray& bytes)
    {
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    void writeScript(const QString& relative, const QByteArray& body)
    {
        writeFile(relative, "#!/bin/sh\n" + body);
        // Only the owner gets rights. The execute bit is what lets the script be started as a
        // program.
        QFile::setPermissions(path(relative), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    // Deletes the folder on destruction. Tests declare the Scratch before the Dialog, so the
    // window is destroyed first and its files outlive it.
    QTemporaryDir root_;
};

// Closes the next message box that opens and keeps its caption and text.
class MessageBoxCatcher {
public:
    // Create it before the action that opens the box: a modal box blocks its caller, and this
    // timer then fires inside the box's own event loop. The lambda holds this, so the catcher must
    // stay alive until it has caught a box or given up.
    MessageBoxCatcher() { QTimer::singleShot(0, [this] { poll(); }); }
    bool caught() const { return caught_; }
    QString caption, text;

private:
    void poll()
    {
        // The cast passes over modal widgets of other kinds, so polling goes on until a message
        // box is on top.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            caption = box->windowTitle();
            text = box->text();
            caught_ = true;
            // Comes after the caption and text are copied, because closing the box lets its owner
            // carry on and destroy it.
            box->accept();
        } else if (++polls_ < 500) {
            // Looks again every 10 ms, up to 500 looks or about five seconds. After that caught()
            // stays false and the test fails on it instead of polling forever.
            QTimer::singleShot(10, [this] { poll(); });
        }
    }
    bool caught_ = false;
    int polls_ = 0;
};

// An open window with shortcuts to its controls. The raw pointers refer to children owned by the
// window. Moving the struct moves only the unique_ptr, so they stay valid, but they die with the
// window.
struct Dialog {
    std::unique_ptr<ConfigWindow> window;
    QListWidget* list = nullptr;
    QSpinBox* percent = nullptr;

    // Searches all descendants by object name and type. Gives null if there is no match, which the
    // shared memory test uses to check that a widget is absent.
    template <typename T> T* find(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QPushButton* button(const char* name) const { return find<QPushButton>(name); }
    // One flag per line from top to bottom, whatever order the lines were clicked in.
    QList<bool> selections() const
    {
        QList<bool> result;
        for (int row = 0; row < list->count(); ++row)
            result.append(list->item(row)->isSelected());
        return result;
    }
    // A real click, so it toggles the line in this multi-selection list and leaves the others
    // alone. visualItemRect is in viewport coordinates, so the viewport is what gets clicked.
    void clickLine(int row) const
    {
        QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

// The model is read from the settings here, so macros and settings must be written beforehand. The
// window is shown without running its own loop, which leaves the test free to send events and look
// at the result.
Dialog openDialog(const ConfigWindowOptions& options = {})
{
    Dialog d;
    d.window = std::make_unique<ConfigWindow>(host::openConfigDialog(), options);
    d.list = d.find<QListWidget>("artList");
    d.percent = d.find<QSpinBox>("percent");
    d.window->show();
    return d;
}

// The selections and percentage as the saver will read them.
host::ConfigDialogModel storedModel() { return host::openConfigDialog(); }

// Opens a fresh model, so it shows what reached the settings file and not what the window holds.
QList<bool> storedSelections()
{
    QList<bool> result;
    for (const host::DialogLine& line : storedModel().lines)
        result.append(line.selected);
    return result;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the rows for the
// slot of the same name, which then runs once per row.
class ConfigWindowTest : public QObject {
    Q_OBJECT

private slots:
    void showsEveryTextAndTheStoredState()
    {
        Scratch scratch;
        // Added out of order and in mixed case on purpose. A plain byte comparison would put
        // "apple tree" last, since lower case letters sort after capitals.
        scratch.addMacro("c.bcm", "Cedar Hill");
        scratch.addMacro("a.bcm", "apple tree");
        QString birch = scratch.addMacro("b.bcm", "Birch Lane");
        // Hex 41 is 65. The MacroList entry uses the macro's full path as its name and 0 for not
        // selected. The other two macros have no entry and are expected to come up selected.
        scratch.writeSettings("\"iPercent\"=dword:00000041\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery\\MacroList]\n\"" +
                              birch.toUtf8() + "\"=dword:00000000\n");
        Dialog d = openDialog();

        QCOMPARE(d.window->windowTitle(), QStringLiteral("Daubery Configuration"));
        QStringList lines;
        for (int row = 0; row < d.list->count(); ++row)
            lines << d.list->item(row)->text();
        QCOMPARE(lines, (QStringList{"apple tree", "Birch Lane", "Cedar Hill"}));
        QCOMPARE(d.selections(), (QList<bool>{true, false, true}));
        QCOMPARE(d.list->selectionMode(), QAbstractItemView::MultiSelection);
        QCOMPARE(d.list->currentRow(), 0);
        QCOMPARE(d.percent->text(), QStringLiteral("65"));

        QStringList groups;
        for (auto* box : d.window->findChildren<QGroupBox*>())
            groups << box->title();
        QVERIFY(groups.contains("Available Art"));
        QVERIFY(groups.contains("Percentage of Screen"));
        QCOMPARE(d.button("selectAll")->text(), QStringLiteral("Select All"));
        QCOMPARE(d.button("deselectAll")->text(), QStringLiteral("Deselect All"));
        QCOMPARE(d.button("ok")->text(), QStringLiteral("OK"));
        QVERIFY(d.button("ok")->isDefault());
        QCOMPARE(d.button("cancel")->text(), QStringLiteral("Cancel"));
        QCOMPARE(d.button("help")->text(), QStringLiteral("Help..."));
        QString version = d.find<QLabel>("version")->text();
        // The prefix is 20 characters long, so a size above 20 means that some version text
        // follows it without fixing which.
        QVERIFY2(version.startsWith("Daubery(tm) Version ") && version.size() > 20, qPrintable(version));
    }

    void okStoresWhatTheUserChose()
    {
        Scratch scratch;
        scratch.addMacro("a.bcm", "Alpha");
        scratch.addMacro("b.bcm", "Beta");
        scratch.addMacro("c.bcm", "Gamma");
        // Starting values that differ from what is expected at the end, so the checks can't pass
        // on leftovers: the delay starts at 15 (hex f) and iMacroNum at 2.
        scratch.writeSettings("\"iMacroNum\"=dword:00000002\n\"DelayTime\"=dword:0000000f\n");
        Dialog d = openDialog();

        d.clickLine(1);
        QCOMPARE(d.selections(), (QList<bool>{true, false, true}));
        // No percentage is stored, so the box starts at 100. Two steps of five bring it to 90.
        QTest::keyClick(d.percent, Qt::Key_Down);
        QTest::keyClick(d.percent, Qt::Key_Down);
        QCOMPARE(d.percent->text(), QStringLiteral("90"));
        auto* delay = d.find<QSpinBox>("delay");
        auto* paint = d.find<QSpinBox>("paintSeconds");
        delay->setValue(30);
        paint->setValue(0);
        d.find<QSpinBox>("idleMinutes")->setValue(25);
        d.find<QCheckBox>("samePicture")->setChecked(true);
        // Enter in the list is the default button: OK.
        QTest::keyClick(d.list, Qt::Key_Return);

        QCOMPARE(d.window->result(), int(QDialog::Accepted));
        QVERIFY(!d.window->isVisible());
        // Reads the settings again through a new model, so the checks cover the whole way to disk
        // and back.
        host::ConfigDialogModel saved = storedModel();
        QCOMPARE(storedSelections(), (QList<bool>{true, false, true}));
        QCOMPARE(saved.percent, 90);
        QCOMPARE(saved.delaySeconds, 30);
        QCOMPARE(saved.paintSeconds, 0);
        QCOMPARE(saved.idleMinutes, 25);
        QVERIFY(saved.samePicture);
        // OK also puts iMacroNum back from 2 to 0, checked in the file's raw text.
        QVERIFY(scratch.settingsBytes().contains("\"iMacroNum\"=dword:00000000"));
    }

    // Makes the same change twice from identical bytes, once through the dialog and once through
    // the config command, and expects identical files. A change in how either one writes settings
    // must be matched in the other.
    void okWritesWhatDauberyConfigWrites()
    {
        Scratch scratch;
        scratch.addMacro("a.bcm", "Alpha");
        scratch.addMacro("b.bcm", "Beta");
        scratch.writeSettings("\"iMacroNum\"=dword:00000003\n\"bLog\"=dword:00000001\n");
        storedModel();  // both start from settings that already know the files
        QByteArray start = scratch.settingsBytes();

        Dialog d = openDialog();
        d.clickLine(1);
        QTest::keyClick(d.percent, Qt::Key_Down);
        QTest::mouseClick(d.button("ok"), Qt::LeftButton);
        QByteArray byDialog = scratch.settingsBytes();
        // Guards the final comparison: if the dialog had written nothing, two unchanged files
        // could match and prove nothing.
        QVERIFY(byDialog != start);

        // Puts the starting bytes back so the command doesn't build on the dialog's result.
        scratch.writeFile("config/daubery/settings.reg", start);
        QProcess config;
        // The same edits as above: Beta off and 100 less one step of five. The child finds the
        // scratch settings through the inherited environment.
        config.start(QStringLiteral(DAUBERY_BINARY), {"config", "--deselect", "Beta", "--percent", "95"});
        QVERIFY(config.waitForFinished(30000));
        QCOMPARE(config.exitCode(), 0);
        QCOMPARE(scratch.settingsBytes(), byDialog);
    }

    void selectAllAndDeselectAllCoverEveryLine()
    {
        Scratch scratch;
        for (const char* name : {"a", "b", "c", "d"})
            scratch.addMacro(QString::fromLatin1(name) + ".bcm", QByteArray("Piece ") + name);
        Dialog d = openDialog();
        // Turns one line off first, so that Deselect All starts from a mixed selection.
        d.clickLine(2);
        // NoUpdate moves the current line without touching the selection. The current line must
        // then survive Deselect All.
        d.list->setCurrentRow(3, QItemSelectionModel::NoUpdate);

        QTest::mouseClick(d.button("deselectAll"), Qt::LeftButton);
        QCOMPARE(d.selections(), (QList<bool>{false, false, false, false}));
        QCOMPARE(d.list->currentRow(), 3);
        QTest::mouseClick(d.button("selectAll"), Qt::LeftButton);
        QCOMPARE(d.selections(), (QList<bool>{true, true, true, true}));
        QTest::mouseClick(d.button("deselectAll"), Qt::LeftButton);
        // With everything off, one click leaves just the first line on, which shows that the
        // buttons' result is what OK stores.
        d.clickLine(0);
        QTest::mouseClick(d.button("ok"), Qt::LeftButton);
        QCOMPARE(storedSelections(), (QList<bool>{true, false, false, false}));
    }

    void percentageStepsByFiveWithinItsRange_data()
    {
        QTest::addColumn<QByteArray>("stored");
        // The key travels as an int, and the rows cast to match, because a value's type must equal
        // its column's type. The test casts it back to Qt::Key.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("shown");
        // The stored value is in hex: 3c is 60, and three steps of five give 75.
        QTest::newRow("up from 60") << QByteArray("0000003c") << int(Qt::Key_Up) << 3 << "75";
        // 90 plus four steps would be 110, so the value is held at 100.
        QTest::newRow("up stops at 100") << QByteArray("0000005a") << int(Qt::Key_Up) << 4 << "100";
        // 50 less five steps would be 25, so the value is held at 40.
        QTest::newRow("down stops at 40") << QByteArray("00000032") << int(Qt::Key_Down) << 5 << "40";
        QTest::newRow("page up is ten steps") << QByteArray("00000028") << int(Qt::Key_PageUp) << 1 << "90";
        // From outside the range one step lands on the nearest bound, not five further on: 30 goes
        // to 40, not 35. In the next row 130 goes to 100, not 125.
        QTest::newRow("stored 30 comes back up") << QByteArray("0000001e") << int(Qt::Key_Up) << 1 << "40";
        QTest::newRow("stored 130 comes back down") << QByteArray("00000082") << int(Qt::Key_Down) << 1 << "100";
    }

    void percentageStepsByFiveWithinItsRange()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, key);
        QFETCH(int, presses);
        QFETCH(QString, shown);
        Scratch scratch;
        scratch.addMacro("a.bcm", "Alpha");
        scratch.writeSettings("\"iPercent\"=dword:" + stored + "\n");
        Dialog d = openDialog();
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(d.percent, static_cast<Qt::Key>(key));
        QCOMPARE(d.percent->text(), shown);
        // Typing is not a way in: the value only moves in steps.
        QTest::keyClicks(d.percent, "5");
        // Still the same text, so the typed digit was ignored.
        QCOMPARE(d.percent->text(), shown);
    }

    void okRefusesAStoredPercentageOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("corrected");
        QTest::newRow("below") << QByteArray("0000001e") << "Screen percentage set below minimum value." << 40;
        QTest::newRow("above") << QByteArray("00000082") << "Screen percentage set above maximum value." << 100;
    }

    // The first OK is refused: it shows the message, moves the value to the nearest bound, writes
    // nothing and keeps the dialog open. The second OK then stores the corrected value.
    void okRefusesAStoredPercentageOutOfRange()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, message);
        QFETCH(int, corrected);
        Scratch scratch;
        scratch.addMacro("a.bcm", "Alpha");
        scratch.writeSettings("\"iPercent\"=dword:" + stored + "\n");
        Dialog d = openDialog();
        // The box shows the stored number as it is, 30 for 1e, although its steps stay within 40
        // to 100. If it were clamped on loading, OK would have nothing to refuse.
        QCOMPARE(d.percent->value(), stored.toInt(nullptr, 16));
        QByteArray before = scratch.settingsBytes();

        MessageBoxCatcher catcher;
        // Returns only after the message box has been closed by the catcher, so its result can be
        // checked at once without waiting.
        QTest::mouseClick(d.button("ok"), Qt::LeftButton);
        QVERIFY(catcher.caught());
        QCOMPARE(catcher.caption, QStringLiteral("Daubery Configuration Error"));
        QCOMPARE(catcher.text, message);
        QVERIFY(d.window->isVisible());
        QCOMPARE(d.percent->value(), corrected);
        QCOMPARE(scratch.settingsBytes(), before);

        QTest::mouseClick(d.button("ok"), Qt::LeftButton);
        QVERIFY(!d.window->isVisible());
        QCOMPARE(storedModel().percent, corrected);
    }

    void cancelEscapeAndClosingWriteNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("window closed") << "close";
    }

    void cancelEscapeAndClosingWriteNothing()
    {
        QFETCH(QString, how);
        Scratch scratch;
        scratch.addMacro("a.bcm", "Alpha");
        scratch.addMacro("b.bcm", "Beta");
        Dialog d = openDialog();
        // Taken after opening, because opening the model can itself add newly found files to the
        // settings. Only what happens from here on must leave no trace.
        QByteArray before = scratch.settingsBytes();
        // Changes a selection, the percentage and the delay, so there is something of each kind
        // that could be written by mistake.
        d.clickLine(0);
        QTest::keyClick(d.percent, Qt::Key_Down);
        d.find<QSpinBox>("delay")->setValue(99);

        if (how == "cancel")
            QTest::mouseClick(d.button("cancel"), Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(d.list, Qt::Key_Escape);
        else
            d.window->close();
        QVERIFY(!d.window->isVisible());
        // All three ways out must end as a rejection, closing the window included.
        QCOMPARE(d.window->result(), int(QDialog::Rejected));
        QCOMPARE(scratch.settingsBytes(), before);
    }

    void warnsWhenThereIsNoArt()
    {
        Scratch scratch;
        // Must exist before the dialog opens, as the warning comes from opening and not from a
        // click.
        MessageBoxCatcher catcher;
        Dialog d = openDialog();
        // Waits with the event loop running, so it makes no difference whether the warning appears
        // while the dialog opens or shortly afterwards.
        QTRY_VERIFY(catcher.caught());
        QCOMPARE(catcher.caption, QStringLiteral("Daubery:  Warning"));
        QCOMPARE(catcher.text, QStringLiteral("Unable to locate macro files."));
        QCOMPARE(d.list->count(), 0);
        QVERIFY(d.window->isVisible());
    }

    void helpButtonAndF1OpenTheHelpPage()
    {
        Scratch scratch;
        scratch.addMacro("a.bcm", "Alpha");
        // xdg-open as found on PATH, standing in for the user's browser.
        scratch.writeScript("bin/xdg-open", "echo \"$@\" >> " + scratch.path("opened").toUtf8() + "\n");
        QByteArray path = qgetenv("PATH");
        // The scratch folder goes first so that its xdg-open is found before a real one. The rest
        // of PATH stays, as the script may need it.
        qputenv("PATH", scratch.path("bin").toUtf8() + ":" + path);
        ConfigWindowOptions options;
        options.helpPage = dialog::findHelpPage();
        QVERIFY2(!options.helpPage.isEmpty(), "the help page is missing");
        Dialog d = openDialog(options);
        d.window->activateWindow();
        // Keyboard shortcuts work only in the active window, so F1 would be lost if it were sent
        // earlier.
        QVERIFY(QTest::qWaitForWindowActive(d.window.get()));

        QTest::mouseClick(d.button("help"), Qt::LeftButton);
        QTest::keyClick(d.list, Qt::Key_F1);
        // Reads the script's log afresh at each call, one entry per page opened. Until the first
        // run creates the file, the list is empty.
        auto opened = [&] {
            QFile file(scratch.path("opened"));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                                  : QStringList();
        };
        // The script runs as a separate process, so its lines arrive some time after the click and
        // the key.
        QTRY_COMPARE(opened().size(), 2);
        QString expected = QUrl::fromLocalFile(options.helpPage).toString();
        QCOMPARE(opened(), (QStringList{expected, expected}));
        QVERIFY(d.window->isVisible());
        qputenv("PATH", path);
    }

    void tabVisitsEveryControlInOrder()
    {
        Scratch scratch;
        scratch.addMacro("a.bcm", "Alpha");
        Dialog d = openDialog();
        d.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.window.get()));
        QCOMPARE(QApplication::focusWidget(), d.list);
        // The expected stops after the list. Ending with artList checks that Tab wraps round to
        // where it began.
        const char* order[] = {"selectAll", "deselectAll", "percent", "paintSeconds", "delay",
                               "idleMinutes", "samePicture", "ok", "cancel", "help", "artList"};
        for (const char* name : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            // A spin box's focus sits in its line edit.
            while (focus != nullptr && focus->objectName().isEmpty())
                focus = focus->parentWidget();
            // Null means that nothing had the focus, or that the climb found no named widget up to
            // the window itself.
            QVERIFY(focus != nullptr);
            QCOMPARE(focus->objectName(), QString::fromLatin1(name));
        }
    }

    void pictureShrinksToItsAreaKeepingItsShape_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("drawn");
        // Spare room doesn't enlarge the picture: 196 x 48 stays as it is.
        QTest::newRow("room to spare") << QSize(300, 80) << QSize(196, 48);
        QTest::newRow("exactly its size") << QSize(196, 48) << QSize(196, 48);
        QTest::newRow("narrow") << QSize(98, 80) << QSize(98, 24);
        QTest::newRow("low") << QSize(300, 24) << QSize(98, 24);
        // Fitting the width alone would give a height of 24, too tall for 20. Fitting the height
        // gives 196 * 20 / 48 = 81.67, rounded down to 81.
        QTest::newRow("narrow and low, height decides") << QSize(100, 20) << QSize(81, 20);
        // Here 48 * 100 / 196 = 24.49 fits within 40, so the width decides and the height is
        // rounded down to 24.
        QTest::newRow("narrow, width decides") << QSize(100, 40) << QSize(100, 24);
        // Rounding down can reach zero: 48 / 196 is below one, so callers may get a height of 0.
        QTest::newRow("one pixel wide") << QSize(1, 48) << QSize(1, 0);
    }

    void pictureShrinksToItsAreaKeepingItsShape()
    {
        QFETCH(QSize, area);
        QFETCH(QSize, drawn);
        dialog::PictureSize size = dialog::scaledPictureSize(196, 48, area.width(), area.height());
        QCOMPARE(QSize(size.width, size.height), drawn);
    }

    void pictureLeavesItsWhiteOutAndDrawsAtTheTopLeft()
    {
        // A 4 x 2 picture: white left half, red right half.
        const unsigned char rgb[] = {255, 255, 255, 255, 255, 255, 200, 0, 0, 200, 0, 0,
                                     255, 255, 255, 255, 255, 255, 200, 0, 0, 200, 0, 0};
        QWidget parent;
        QPalette palette = parent.palette();
        // A colour found nowhere in the picture, so a pixel showing it must come from the parent's
        // background.
        palette.setColor(QPalette::Window, QColor(10, 120, 10));
        parent.setPalette(palette);
        parent.setAutoFillBackground(true);
        // The parent owns the widget and deletes it. The pixels are three bytes each with no
        // padding between rows, 24 bytes for 4 x 2.
        auto* picture = new dialog::PictureWidget(4, 2, rgb, &parent);
        parent.resize(20, 20);
        // Larger than the picture both ways, so the checks below can tell top-left placement from
        // centring and from stretching.
        picture->setGeometry(0, 0, 10, 6);
        QImage shot = parent.grab().toImage();
        QCOMPARE(shot.pixelColor(0, 0), QColor(10, 120, 10));   // white shows the dialog
        QCOMPARE(shot.pixelColor(3, 1), QColor(200, 0, 0));     // the picture, unscaled
        QCOMPARE(shot.pixelColor(5, 1), QColor(10, 120, 10));   // right of the picture
        QCOMPARE(shot.pixelColor(3, 3), QColor(10, 120, 10));   // below the picture
    }

    // Without X11 (here Qt's offscreen platform, as on Wayland) the real saver paints
    // into shared memory that the pane shows.
    void previewPaintsThroughSharedMemoryWithoutX11()
    {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QSKIP("on X11 the preview draws into a native window");
        Scratch scratch;
        // Uses a large, strongly coloured stroke across the picture, so that it is still easy to
        // find once shrunk to the preview.
        scratch.writeFile("stroke.txt", "title \"Red\"\nPaintBrush style=10(\"Oil Paint\") shape=0 customShape=\"\" "
                                        "hasPressure=0 size=60 feather=0 resolution=0 transparency=0 mergeMode=0 "
                                        "color=rgb(220,20,20) points=[(20,20) (300,200) (20,400)]\n");
        QProcess assemble;
        assemble.start(QStringLiteral(DAUBERY_BINARY), {QStringLiteral("asm"), scratch.path("stroke.txt"),
                                                         QStringLiteral("-o"), scratch.path("art/red.bcm")});
        // The exit code means something only once the process has finished, so the wait comes
        // first.
        QVERIFY(assemble.waitForFinished(10000) && assemble.exitCode() == 0);
        ConfigWindowOptions options;
        options.saverProgram = QStringLiteral(DAUBERY_BINARY);
        Dialog d = openDialog(options);
        auto* frames = d.find<QWidget>("previewFrames");
        QVERIFY(frames != nullptr);
        // The two widgets mark the two ways of previewing. Without X11 only the frames widget may
        // exist.
        QVERIFY(d.find<QWidget>("previewSurface") == nullptr);
        // Samples every second pixel both ways for a clearly red one. The limits leave room around
        // the stroke's 220, 20, 20 for shading and scaling.
        auto redShown = [&] {
            QImage shot = frames->grab().toImage();
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2)
                    if (QColor c = shot.pixelColor(x, y); c.red() > 150 && c.green() < 60 && c.blue() < 60)
                        return true;
            return false;
        };
        // The real saver has to start and paint its first strokes, hence the long limit. The wait
        // ends as soon as red shows.
        QTRY_VERIFY_WITH_TIMEOUT(redShown(), 30000);

        d.window->reject();
    }

    // Needs native X windows: run on the xcb platform (the Xvfb test does).
    void previewFollowsTheCurrentLine()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the preview needs an X11 display");
        Scratch scratch;
        QString alpha = scratch.addMacro("a.bcm", "Alpha");
        QString beta = scratch.addMacro("b.bcm", "Beta");
        // A saver that notes how it was started and runs until it is told to end.
        QByteArray log = scratch.path("started").toUtf8();
        // Each start logs one line: process id, XDG_CONFIG_HOME, then the arguments. The helpers
        // below split it at spaces, so none of these may contain a space.
        scratch.writeScript("bin/daubery",
                            "echo \"$$ $XDG_CONFIG_HOME $*\" >> " + log + "\n"
                            "trap 'exit 0' TERM\nwhile :; do sleep 0.05; done\n");
        ConfigWindowOptions options;
        options.saverProgram = scratch.path("bin/daubery");
        Dialog d = openDialog(options);
        auto* surface = d.find<QWidget>("previewSurface");
        QVERIFY(surface != nullptr);

        auto starts = [&] {
            QFile file(QString::fromUtf8(log));
            QList<QStringList> result;
            if (file.open(QIODevice::ReadOnly))
                for (const QByteArray& line : file.readAll().split('\n'))
                    if (!line.isEmpty())
                        result.append(QString::fromUtf8(line).split(' '));
            return result;
        };
        // Gives an empty string if the option is missing or is the last word.
        auto argAfter = [](const QStringList& words, const char* option) {
            qsizetype at = words.indexOf(QString::fromLatin1(option));
            return at >= 0 && at + 1 < words.size() ? words[at + 1] : QString();
        };
        // The preview is expected to get an art folder of its own, holding one symbolic link to
        // the macro. With any other number of files the result is empty and the comparison fails.
        auto linkedMacro = [&](const QStringList& words) {
            QDir art(argAfter(words, "--art"));
            QStringList files = art.entryList(QDir::Files);
            return files.size() == 1 ? QFileInfo(art.filePath(files[0])).symLinkTarget() : QString();
        };
        // Signal 0 is not delivered and only tests whether the process exists. A child that has
        // ended but has not been waited for still counts, so false means it has also been reaped.
        auto running = [](const QStringList& words) { return ::kill(words[0].toInt(), 0) == 0; };

        QTRY_COMPARE(starts().size(), 1);
        QStringList first = starts()[0];
        QCOMPARE(argAfter(first, "--window-id"), QString::number(surface->winId()));
        QCOMPARE(linkedMacro(first), alpha);
        QVERIFY2(!first[1].startsWith(scratch.path("config")), "the preview must not use the user's settings");

        // Moves the current line without changing the selection, so a new start shows that the
        // preview follows the current line.
        d.list->setCurrentRow(1, QItemSelectionModel::NoUpdate);
        QTRY_COMPARE(starts().size(), 2);
        QStringList second = starts()[1];
        QCOMPARE(linkedMacro(second), beta);
        // Checked without waiting: by the time the new saver has logged its start, the old one
        // must already be gone.
        QVERIFY(!running(first));
        QVERIFY(running(second));

        // A new percentage shows at once too.
        QTest::keyClick(d.percent, Qt::Key_Down);
        QTRY_COMPARE(starts().size(), 3);
        QStringList third = starts()[2];
        QCOMPARE(argAfter(third, "--percent"), QStringLiteral("95"));
        QVERIFY(!running(second));

        QTest::mouseClick(d.button("cancel"), Qt::LeftButton);
        // Cancel has to end the saver before the click returns, since there is no waiting here
        // either.
        QVERIFY(!running(third));
        QCOMPARE(starts().size(), 3);
    }
};

// Creates the QApplication that widgets need before running the tests. The moc include below
// supplies the meta-object code for a Q_OBJECT class defined in a source file.
QTEST_MAIN(ConfigWindowTest)
#include "config_window_qtest.moc"
