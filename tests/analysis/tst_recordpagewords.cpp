// The record page's words: the Recalculation popup names every setting of
// the record in the user's language (never the key the program spells it
// with), and a record whose name leaves no room for its settings file's
// name is told once as such, with what to do, with no promise of a write
// that cannot succeed and no write tried again at every change.

#include "AnalysisTestUtil.h"
#include "KrTest.h"
#include "KrUiTest.h"
#include "RecordPageRig.h"
#include "ScriptedDialogs.h"

#include "analysis/Experiment.h"
#include "analysis/PageAmbrelViewRecord.h"
#include "browser/RecordsTableWidget.h"
#include "foundation/LanguageContext.h"
#include "foundation/StagedFile.h"
#include "kit/MenuButton.h"
#include "kit/StyleHelper.h"
#include "kit/properties/PropertyListControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QTimer>

using analysistest::RecordPageRig;

namespace {

// The record page's button of the Recalculation popup.
MenuButton *recalcButton(PageAmbrelViewRecord *page)
{
    for (MenuButton *button : page->findChildren<MenuButton *>()) {
        if (button->text() == QCoreApplication::translate("PageAmbrelViewRecord", "Пересчёт"))
            return button;
    }
    return nullptr;
}

// The keys of the record's settings and of their choices, as the program
// spells them.
QStringList keysOf(const QMetaObject *meta)
{
    QStringList keys;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        keys << QString::fromLatin1(property.name());
        if (property.isEnumType()) {
            const QMetaEnum e = property.enumerator();
            for (int k = 0; k < e.keyCount(); ++k)
                keys << QString::fromLatin1(e.key(k));
        }
    }
    return keys;
}

} // namespace

class TestRecordPageWords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        krtest::installLook();
        StyleHelper::Instance()->selectTheme(QStringLiteral("light"));
    }
    void cleanup()
    {
        analysistest::forgetDialogAnswers();
        StagedFile::setMadeHook({});
        LanguageContext::setLanguage(QStringLiteral("en_US"));
    }

    // In Russian, the popup of an open record: every row's name, every
    // choice, every button is a Russian word, none the key of a setting.
    void recalculationPopupInRussian()
    {
        QCOMPARE(LanguageContext::setLanguage(QStringLiteral("ru_RU")), QStringLiteral("ru_RU"));
        RecordPageRig rig;
        const QString record = rig.record100();
        QVERIFY(!record.isEmpty());
        rig.page->resize(1600, 900);
        rig.page->show();
        rig.page->openFile(record);
        Experiment *open = rig.page->openExperiment();
        QVERIFY(open);
        MenuButton *button = recalcButton(rig.page);
        QVERIFY(button && button->menu());
        QMenu *popup = button->menu();
        auto *editor = popup->findChild<PropertyListControl *>();
        QVERIFY(editor);

        const QStringList keys = keysOf(open->metaObject());
        QStringList shown;
        QStringList raw;
        const auto look = [&](const QString &text) {
            shown << text;
            if (keys.contains(text))
                raw << text;
        };
        QStringList rows;
        for (int index = 0;; ++index) {
            const BasePropertyListWidget::PropertyWidgetInfo row = editor->getWidgetInfo(index);
            if (row.name.isEmpty())
                break;
            rows << row.name;
            auto *label = qobject_cast<QLabel *>(row.header);
            if (!label)
                label = row.header->findChild<QLabel *>();
            QVERIFY2(label, qPrintable(row.name));
            look(label->text());
        }
        for (QComboBox *choices : popup->findChildren<QComboBox *>()) {
            for (int i = 0; i < choices->count(); ++i)
                look(choices->itemText(i));
        }
        for (QAbstractButton *each : popup->findChildren<QAbstractButton *>())
            look(each->text());
        // The nine settings of a record that the user edits.
        QCOMPARE(rows.size(), 9);
        QVERIFY2(rows.contains(QStringLiteral("ChannelIndex")), qPrintable(rows.join(' ')));
        QVERIFY2(raw.isEmpty(), qPrintable(QStringLiteral("shown as keys: ") + raw.join(", ") + QStringLiteral(" of ") +
                                           shown.join(" | ")));
        QVERIFY(shown.contains(QStringLiteral("Канал ЭКГ")));

        // The popup as the user opens it, in both themes.
        bool saved = false;
        QTimer::singleShot(0, this, [&saved] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QCoreApplication::processEvents();
            saved = krtest::saveScreenshots(menu, QStringLiteral("recordpage-recalculation-ru"));
            menu->close();
        });
        button->showMenu();
        QVERIFY(saved);
    }

    // A record of 250 bytes' name: its sidecar's name (the record's and
    // ".settings") is longer than the file system allows. Its open tells
    // once that the settings file cannot be named and to give the record a
    // shorter name, promising no later write; a change afterwards tries no
    // write and tells nothing more.
    void sidecarNameTooLong()
    {
        ScriptedDialogs dialogs(false);
        RecordPageRig rig;
        const QString record = rig.recordsFolder() + QString(246, QLatin1Char('r')) + QStringLiteral(".edf");
        QCOMPARE(QFile::encodeName(QFileInfo(record).fileName()).size(), 250);
        QVERIFY(analysistest::writeSyntheticRecord(record, 250, 60, 1));
        const QString sidecar = record + QStringLiteral(".settings");
        // The temporary files of writes of the sidecar.
        const QString ofSidecar = QFileInfo(StagedFile::stagingPrefix(sidecar)).fileName();
        int staged = 0;
        StagedFile::setMadeHook([&staged, &ofSidecar](const QString &temporary) {
            if (QFileInfo(temporary).fileName().startsWith(ofSidecar))
                ++staged;
        });
        rig.page->resize(1600, 900);
        rig.page->show();
        rig.page->recordsTable()->refresh();
        rig.page->openFile(record);
        Experiment *open = rig.page->openExperiment();
        QVERIFY(open);
        QVERIFY(!open->rPeaks().isEmpty()); // detected, and saved as far as it goes
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.boxes.size(), 1);
        const ScriptedDialogs::Box box = dialogs.boxes.first();
        QCOMPARE(box.title, QCoreApplication::translate("FileReport", "File not saved"));
        QCOMPARE(box.text.count(QDir::toNativeSeparators(sidecar)), 1);
        for (const char *words : {"is longer than its file system allows", "Rename the record to a shorter name",
                                  "are not saved while the record keeps this name"})
            QVERIFY2(box.text.contains(QLatin1String(words)), qPrintable(box.text));
        QVERIFY2(!box.text.contains(QStringLiteral("again at the next change")), qPrintable(box.text));
        QVERIFY(!QFileInfo::exists(sidecar));
        QCOMPARE(staged, 0);

        // A change of a setting: nothing is tried, nothing more told.
        open->setPatientComment(QStringLiteral("rest, supine"));
        open->setScale(2.0f);
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(staged, 0);
        QVERIFY(open->nameTooLong());
        QVERIFY(QDir(rig.recordsFolder()).entryList({ofSidecar + '*'}, QDir::Hidden | QDir::Files).isEmpty());
    }
};

KR_TEST_MAIN(TestRecordPageWords)
#include "tst_recordpagewords.moc"
