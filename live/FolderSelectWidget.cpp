/*
 * Lists the records folder and every folder below it in a combo box, each item carrying its full
 * path as data, and copies the chosen item's path into the model's current record folder. The
 * constructor adds the root and seeds a set of visited canonical paths with it, then fill walks
 * the tree recursively, adding each entry before it descends into it.
 */
#include "live/FolderSelectWidget.h"

#include "app/CorvaneModel.h"
#include "foundation/FileUtilities.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>

#include <sys/stat.h>

FolderSelectWidget::FolderSelectWidget(CorvaneModel *model, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(5);
    m_label = new QLabel(tr("Папка для записи:"));
    m_combo = new QComboBox();
    layout->addWidget(m_label);
    layout->addWidget(m_combo);
    // Without a model, the label and an empty combo box remain and nothing is connected.
    if (!model)
        return;

    QString root = model->recordsFolder();
    // Removes the last character of recordsFolder before it is stored and walked; fill puts its
    // own '/' between the path and each name.
    root.chop(1);
    m_combo->addItem(tr("Записи"), root);
    m_combo->setCurrentIndex(0);
    // The root counts as entered, so a link back to it is listed but not walked again.
    QSet<QString> entered{QFileInfo(root).canonicalFilePath()};
    fill(root, 0, entered);

    // Connected only now: building the list chooses nothing.
    connect(m_combo, &QComboBox::currentIndexChanged, this,
            [this, model] { model->currentRecordFolder = m_combo->currentData().toString(); });
}

void FolderSelectWidget::fill(const QString &path, int depth, QSet<QString> &entered)
{
    const QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        const QString folder = path + QLatin1Char('/') + name;
        // Another user's link is no folder of this user's records.
        struct stat st {};
        // lstat looks at the entry itself, not at a link's target. If lstat fails, the entry is
        // kept.
        if (::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISLNK(st.st_mode) &&
            !FileUtilities::linkTrusted(st.st_uid))
            continue;
        // Example: an entry at depth 2 gets two em dashes in front of its name.
        m_combo->addItem(QString(depth, QChar(0x2014)) + name, folder);
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        // A link whose target cannot be resolved has an empty canonical path: it is listed but not
        // entered.
        if (canonical.isEmpty() || entered.contains(canonical))
            continue;
        entered.insert(canonical);
        fill(folder, depth + 1, entered);
    }
}
