// The record page's exports that open the file they wrote (the RR intervals
// as a workbook and as CSV, of one record and with the summary of two, the
// signal PDF and the report PDF) under the application setting "Open files
// after export": on, the written file is opened, and where no program opens
// it an information box names it and says what to install; off, nothing is
// opened and nothing is said. The file is written whole either way.
//
// The desktop is a fixture of its own: the folders of its programs' desktop
// entries (XDG_DATA_DIRS, with the system's MIME types), its MIME
// association lists (XDG_CONFIG_DIRS) and the PATH where the desktop's
// opener, xdg-open, is found or not. Most exports here go through a
// launcher that records what it was asked to open; what the desktop lacks
// is told through the system's own.

#include "AnalysisTestUtil.h"
#include "KrTest.h"
#include "RecordPageRig.h"
#include "RecordsSteps.h"
#include "ScriptedDialogs.h"
#include "ViewFixtures.h"

#include "analysis/PageAmbrelViewRecord.h"
#include "analysis/StagedPdf.h"
#include "app/SidecarText.h"
#include "app/settings/CorvaneSettings.h"
#include "browser/RecordsTableWidget.h"
#include "browser/RecordsTreeItems.h"
#include "kit/UserDialogs.h"
#include "platform/Platform.h"
#include "records/zip/ZipArchive.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <memory>

using analysistest::RecordPageRig;

namespace {

struct PageExport
{
    const char *name;
    const char *menuText; // of the page's export menu
    const char *suffix;
    int records; // checked in the records tree
};

const PageExport kExports[] = {{"RR workbook", "RR intervals to Excel", ".xlsx", 1},
                               {"RR CSV", "RR intervals to Excel", ".csv", 1},
                               {"RR workbook with the summary", "RR intervals to Excel", ".xlsx", 2},
                               {"signal PDF", "Signal to PDF", ".pdf", 1},
                               {"report PDF", "Отчёт в PDF", ".pdf", 1}};

constexpr int kSeconds = 30;

const char *const kPdf = "application/pdf";
const char *const kXlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
const char *const kCsv = "text/csv";

// The desktop the exports open their files on.
class Desktop
{
public:
    Desktop()
    {
        // The system's MIME types stay known: their folder is linked into
        // the fixture's one data folder.
        const QString mime = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                                    QStandardPaths::LocateDirectory);
        QDir().mkpath(m_dir.filePath("share/applications"));
        QDir().mkpath(m_dir.filePath("bin"));
        QDir().mkpath(m_dir.filePath("xdg"));
        if (!mime.isEmpty())
            QFile::link(mime, m_dir.filePath("share/mime"));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.filePath("share")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir.filePath("xdg")));
    }

    bool isValid() const { return m_dir.isValid(); }

    // How the desktop is: whether xdg-open is on the PATH; the types its one
    // program says it opens (none: no program); whether that program runs
    // in a terminal; the types the MIME association list gives it.
    void set(bool opener, const QStringList &types, bool terminal = false, const QStringList &associated = {})
    {
        const QString xdgOpen = m_dir.filePath("bin/xdg-open");
        QFile::remove(xdgOpen);
        if (opener) {
            analysistest::writeAll(xdgOpen, "#!/bin/sh\nexit 0\n");
            QFile::setPermissions(xdgOpen, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QString entry = m_dir.filePath("share/applications/viewer.desktop");
        QFile::remove(entry);
        if (!types.isEmpty() || !associated.isEmpty()) {
            QByteArray text = "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\n";
            if (!types.isEmpty())
                text += "MimeType=" + types.join(QLatin1Char(';')).toLatin1() + ";\n";
            if (terminal)
                text += "Terminal=true\n";
            analysistest::writeAll(entry, text);
        }
        QByteArray list = "[Added Associations]\n";
        for (const QString &type : associated)
            list += type.toLatin1() + "=viewer.desktop;\n";
        analysistest::writeAll(m_dir.filePath("xdg/mimeapps.list"), list);
    }

    // Runs the action with the fixture's PATH, which holds xdg-open or not.
    template <typename Action>
    void withPath(Action action) const
    {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.filePath("bin")));
        action();
        qputenv("PATH", path);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestExportOpening : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordPageRig> m_rig;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    analysistest::RecordingLauncher m_launcher;
    QStringList m_records;
    QString m_answer; // what the save dialog answers
    QTemporaryDir m_out;
    std::unique_ptr<Desktop> m_desktop;

    // The first segment of each of the first `count` records, as the tree
    // hands them to the page when they are checked.
    QList<BaseItem *> segments(int count) const
    {
        QList<BaseItem *> items;
        for (int i = 0; i < count; ++i) {
            BaseItem *record = m_rig->page->recordsTable()->findItem(m_records.at(i));
            if (record && record->childCount() > 0)
                items << dynamic_cast<BaseItem *>(record->child(0));
        }
        return items;
    }

    // Whether the file is a whole document of its kind.
    // Exports the checked records with the menu entry into a file named
    // after the current data row, the setting "Open files after export" on
    // or off; the boxes and opens of the export only are left.
    void runExport(const PageExport &e, bool setting)
    {
        m_rig->settings()->setOpenExportedExcel(setting);
        m_launcher.opened.clear();
        m_dialogs->boxes.clear();
        emit m_rig->page->recordsTable()->filesSelected(segments(e.records));
        QCOMPARE(m_rig->page->viewMode(), e.records == 1 ? 1 : 2);
        m_answer = m_out.filePath(QString::fromLatin1(QTest::currentDataTag())
                                      .replace(QRegularExpression(QStringLiteral("[^A-Za-z]+")), QStringLiteral("-")) +
                                  QLatin1String(e.suffix));
        m_desktop->withPath([&] {
            analysistest::pageAction(m_rig->page, e.menuText)->trigger();
            QCoreApplication::processEvents();
        });
        verifyWritten(m_answer);
    }

    static void verifyWritten(const QString &path)
    {
        QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));
        if (path.endsWith(QLatin1String(".pdf"))) {
            QString problem;
            QVERIFY2(StagedPdf::isWholeDocument(path, &problem), qPrintable(problem));
        } else if (path.endsWith(QLatin1String(".xlsx"))) {
            QString error;
            QList<ZipArchive::Entry> entries;
            QVERIFY2(ZipArchive::entries(path, &entries, &error), qPrintable(error));
            QVERIFY(std::any_of(entries.cbegin(), entries.cend(), [](const ZipArchive::Entry &entry) {
                return entry.name == QLatin1String("xl/workbook.xml");
            }));
        } else {
            QVERIFY(analysistest::readAll(path).startsWith("\xEF\xBB\xBF"));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_out.isValid());
        m_desktop = std::make_unique<Desktop>();
        QVERIFY(m_desktop->isValid());
        analysistest::installEnglishLook();
        Platform::setLauncher(&m_launcher);
        UserDialogs::setSaveFileName([this](QWidget *, const QString &, const QString &, const QString &, QString *,
                                            QFileDialog::Options) { return m_answer; });
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_rig = std::make_unique<RecordPageRig>();
        // Two short records of the records folder, their peaks in their sidecars.
        const QByteArray sidecar = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Experiment>\n<RRData>" +
                                   SidecarText::rrDataText(viewtest::peaksOf(QList<int>(35, 800))).toLatin1() +
                                   "</RRData>\n</Experiment>\n";
        for (const char *name : {"first.edf", "second.edf"}) {
            const QString record = m_rig->recordsFolder() + QLatin1Char('/') + QLatin1String(name);
            QVERIFY(analysistest::writeSyntheticRecord(record, 250, kSeconds, 2));
            QVERIFY(analysistest::writeAll(record + QStringLiteral(".settings"), sidecar));
            m_records << record;
        }
        m_rig->page->resize(1600, 900);
        m_rig->page->show();
        m_rig->page->recordsTable()->refresh();
        QCOMPARE(segments(2).size(), 2);
    }

    void cleanupTestCase()
    {
        m_rig.reset();
        m_dialogs.reset();
        analysistest::forgetDialogAnswers();
        Platform::setLauncher(nullptr);
    }

    // Every export with the setting on and off, on a desktop where a
    // program opens the file and on one where none does.
    void openedAsTheSettingSays_data()
    {
        QTest::addColumn<int>("exportIndex");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<bool>("viewer");
        for (int i = 0; i < int(std::size(kExports)); ++i) {
            for (const bool setting : {true, false}) {
                for (const bool viewer : {true, false})
                    QTest::addRow("%s, setting %s, %s", kExports[i].name, setting ? "on" : "off",
                                  viewer ? "a viewer" : "no viewer")
                        << i << setting << viewer;
            }
        }
    }
    void openedAsTheSettingSays()
    {
        QFETCH(int, exportIndex);
        QFETCH(bool, setting);
        QFETCH(bool, viewer);
        const PageExport &e = kExports[exportIndex];
        // A launcher put in place of the system's answers for itself: the
        // desktop, with its opener but no program for any kind exported, is
        // not looked at.
        m_desktop->set(true, {});
        m_launcher.opens = viewer;
        runExport(e, setting);
        if (QTest::currentTestFailed())
            return;
        if (!setting) {
            QVERIFY(m_launcher.opened.isEmpty());
            QVERIFY2(m_dialogs->boxes.isEmpty(), qPrintable(analysistest::boxTexts(*m_dialogs)));
            return;
        }
        QCOMPARE(m_launcher.opened, QList<QUrl>({QUrl::fromLocalFile(m_answer)}));
        if (viewer) {
            QVERIFY2(m_dialogs->boxes.isEmpty(), qPrintable(analysistest::boxTexts(*m_dialogs)));
            return;
        }
        // The export went well: the box tells where the file is, no warning.
        QCOMPARE(m_dialogs->boxes.size(), 1);
        const ScriptedDialogs::Box &box = m_dialogs->boxes.first();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QCoreApplication::translate("Generic", "No program opens the file"));
        QCOMPARE(box.text.count(QDir::toNativeSeparators(m_answer)), 1);
        QVERIFY2(!box.text.contains(QLatin1String("apt install")), qPrintable(box.text));
    }

    // Where the desktop lacks its opener (xdg-utils) or a program for the
    // kind of file, the box says which, and the command that installs it.
    // The system's own launcher is in use here; offscreen it opens nothing,
    // so where the desktop has both, the box says only that no program
    // could be started.
    void boxSaysWhatToInstall_data()
    {
        QTest::addColumn<int>("exportIndex");
        QTest::addColumn<bool>("opener");            // xdg-open on the PATH
        QTest::addColumn<QStringList>("types");      // that the desktop's one program lists
        QTest::addColumn<bool>("terminal");          // that program runs in a terminal
        QTest::addColumn<QStringList>("associated"); // given it by the MIME association list
        QTest::addColumn<QString>("command");        // the box's install command; empty: none
        QTest::addColumn<QString>("kind");           // the kind of file the box names a program for

        struct Kind
        {
            int exportIndex;
            const char *type;
            const char *name;
            const char *package;
            const char *words;
        };
        const Kind kinds[] = {{0, kXlsx, "workbook", "libreoffice-calc", "Excel workbooks"},
                              {1, kCsv, "CSV", "libreoffice-calc", "CSV tables"},
                              {3, kPdf, "PDF", "evince", "PDF documents"}};
        const QStringList none;
        for (const Kind &k : kinds) {
            const QStringList own{QLatin1String(k.type)};
            const QString package = QLatin1String(k.package);
            const QString words = QLatin1String(k.words);
            QTest::addRow("%s, xdg-open, a program", k.name)
                << k.exportIndex << true << own << false << none << QString() << QString();
            QTest::addRow("%s, no xdg-open, a program", k.name)
                << k.exportIndex << false << own << false << none << QStringLiteral("sudo apt install xdg-utils")
                << QString();
            QTest::addRow("%s, no xdg-open, no program", k.name)
                << k.exportIndex << false << none << false << none
                << QStringLiteral("sudo apt install xdg-utils ") + package << words;
            QTest::addRow("%s, xdg-open, no program", k.name)
                << k.exportIndex << true << none << false << none << QStringLiteral("sudo apt install ") + package
                << words;
            QTest::addRow("%s, xdg-open, a program for another kind", k.name)
                << k.exportIndex << true << QStringList{QStringLiteral("image/png")} << false << none
                << QStringLiteral("sudo apt install ") + package << words;
        }
        QTest::addRow("PDF, xdg-open, a program in a terminal")
            << 3 << true << QStringList{QLatin1String(kPdf)} << true << none
            << QStringLiteral("sudo apt install evince") << QStringLiteral("PDF documents");
        QTest::addRow("PDF, xdg-open, a program the association list gives it")
            << 3 << true << none << false << QStringList{QLatin1String(kPdf)} << QString() << QString();
        QTest::addRow("CSV, xdg-open, a program for plain text")
            << 1 << true << QStringList{QStringLiteral("text/plain")} << false << none << QString() << QString();
    }
    void boxSaysWhatToInstall()
    {
        QFETCH(int, exportIndex);
        QFETCH(bool, opener);
        QFETCH(QStringList, types);
        QFETCH(bool, terminal);
        QFETCH(QStringList, associated);
        QFETCH(QString, command);
        QFETCH(QString, kind);
        m_desktop->set(opener, types, terminal, associated);
        Platform::setLauncher(nullptr);
        const auto recording = qScopeGuard([this] { Platform::setLauncher(&m_launcher); });
        runExport(kExports[exportIndex], true);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_dialogs->boxes.size(), 1);
        const ScriptedDialogs::Box &box = m_dialogs->boxes.first();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QCoreApplication::translate("Generic", "No program opens the file"));
        QCOMPARE(box.text.count(QDir::toNativeSeparators(m_answer)), 1);
        if (command.isEmpty()) {
            QVERIFY2(box.text.contains(QLatin1String("No program could be started to open it.")) &&
                         !box.text.contains(QLatin1String("apt install")),
                     qPrintable(box.text));
            return;
        }
        // The command stands on a line of its own, whole, so that it can be copied.
        QVERIFY2(box.text.split(QLatin1Char('\n')).contains(command), qPrintable(box.text));
        if (!kind.isEmpty())
            QVERIFY2(box.text.contains(QStringLiteral("no program for ") + kind) ||
                         box.text.contains(QStringLiteral("nor a program for ") + kind),
                     qPrintable(box.text));
        else
            QVERIFY2(!box.text.contains(QLatin1String("program for")), qPrintable(box.text));
    }
};

KR_TEST_MAIN(TestExportOpening)
#include "tst_exportopening.moc"
