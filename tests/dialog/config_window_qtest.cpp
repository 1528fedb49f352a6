#include <QtTest>
class ConfigWindowTest : public QObject { Q_OBJECT
private slots:
    void nothing() {}
};
QTEST_MAIN(ConfigWindowTest)
#include "config_window_qtest.moc"
