/*
 * Manages montage files in one folder. setDeviceOptions hands in the MontageList objects listed in
 * the combo box. showMontage copies the chosen one into m_workingMontage and fills a table of
 * editable cells. montageFromTable reads the cells back into a new MontageList, which saveMontage
 * writes as "<title>.xml". New and Clone go through MontageTitleDialog, which checks the title
 * with the editor's titleError and writes the file itself. The editor owns the listed montages and
 * the working copy; the dialog owns its own copy.
 */
#include "live/MontageListEditor.h"

#include "foundation/AppHelper.h"
#include "foundation/FileUtilities.h"
#include "kit/StyleHelper.h"
#include "signal/montage/MontageList.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// Gives tr() the translation context "Generic".
struct GenericText
{
    Q_DECLARE_TR_FUNCTIONS(Generic)
};

// The value a number cell was filled with: a cell still holding it was not
// edited, and saving keeps the channel's own value, which the cell may show
// rounded.
const char *const kFilledValue = "filledValue";

QDoubleSpinBox *numberBox(double minimum, double maximum, double value)
{
    auto *box = new QDoubleSpinBox();
    box->setDecimals(2);
    box->setRange(minimum, maximum);
    box->setSingleStep(0.1);
    // The property stores the value as the box shows it, after rounding to 2 decimals, not the
    // channel's own value. Example: 0.333 is shown and stored as 0.33, so an untouched cell still
    // compares equal and readNumber keeps 0.333.
    box->setValue(double(float(value)));
    box->setProperty(kFilledValue, box->value());
    return box;
}

QSpinBox *channelBox(int channelIndex)
{
    auto *box = new QSpinBox();
    box->setRange(0, 100);
    box->setSingleStep(1);
    // Shown one-based: channel index 0 appears as 1, and readChannelIndex subtracts the 1 again.
    box->setValue(channelIndex + 1);
    return box;
}

// The channel's value after the cell: the cell's value when it was edited.
void readNumber(QWidget *cell, double &field)
{
    auto *box = qobject_cast<QDoubleSpinBox *>(cell);
    // Example: a cell filled from 0.333 shows 0.33. Left alone, the field keeps 0.333; set to 0.5,
    // the field becomes 0.5. Setting it back to 0.33 by hand also counts as unedited.
    if (box && box->value() != box->property(kFilledValue).toDouble())
        field = box->value();
}

void readChannelIndex(QWidget *cell, int &field)
{
    // A cell of any other type leaves the field unchanged.
    if (auto *box = qobject_cast<QSpinBox *>(cell))
        field = box->value() - 1;
}

bool sameFile(const QString &a, const QString &b)
{
    // Compares cleaned absolute paths as strings: links and letter case are not resolved, and an
    // empty path never matches.
    return !a.isEmpty() && !b.isEmpty()
           && QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace

MontageListEditor::MontageListEditor(QWidget *parent)
    : QWidget(parent)
{
    m_table = new QTableWidget(0, ColumnCount);
    // Rows stay in channel order, which montageFromTable relies on to pair row n with channel n of
    // the working copy.
    m_table->setSortingEnabled(false);
    m_montageBox = new QComboBox();
    m_frequencyBox = new QComboBox();

    m_newButton = createIconButton(QStringLiteral(":/Images/eeg-quality.svg"), tr("New empty montage"));
    m_cloneButton = createIconButton(QStringLiteral(":/Images/star.svg"), tr("Clone current montage"));
    m_removeButton = createIconButton(QStringLiteral(":/Images/delete.svg"), tr("Remove current montage"));
    m_saveButton = createIconButton(QStringLiteral(":/Images/save.svg"), tr("Save montage"));

    auto *top = new QHBoxLayout();
    top->addWidget(m_montageBox);
    top->addWidget(m_newButton);
    top->addWidget(m_cloneButton);
    top->addWidget(m_removeButton);
    top->addStretch(100);
    top->addWidget(m_frequencyBox);
    auto *bottom = new QHBoxLayout();
    bottom->addWidget(m_saveButton);
    bottom->addStretch(100);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table);
    layout->addLayout(bottom);
    setMinimumSize(640, 320);

    connect(m_newButton, &QPushButton::clicked, this, &MontageListEditor::newMontage);
    connect(m_cloneButton, &QPushButton::clicked, this, &MontageListEditor::cloneMontage);
    connect(m_removeButton, &QPushButton::clicked, this, &MontageListEditor::removeMontage);
    connect(m_saveButton, &QPushButton::clicked, this, &MontageListEditor::saveMontage);
    // textActivated fires only on a choice by the user. Montages are looked up by title, so of two
    // with the same title the first is shown.
    connect(m_montageBox, &QComboBox::textActivated, this, &MontageListEditor::showMontage);
}

MontageListEditor::~MontageListEditor()
{
    // The editor owns every listed montage and its working copy.
    qDeleteAll(m_montages);
    delete m_workingMontage;
}

QPushButton *MontageListEditor::createIconButton(const QString &iconPath, const QString &toolTip)
{
    auto *button = new QPushButton();
    // Black in the light theme, white in the dark one.
    StyleHelper::SetButtonIcon(button, iconPath, QStringLiteral("#FFF"));
    button->setToolTip(toolTip);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(32, 32);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void MontageListEditor::setFolder(QString folder)
{
    // The folder is stored with a trailing separator, so file names can be appended directly.
    m_folder = FileUtilities::FolderSlash(folder);
}

void MontageListEditor::setDeviceOptions(QString deviceName, QList<float> frequencies, QList<MontageList *> montages)
{
    // The device name is not used.
    Q_UNUSED(deviceName)
    qDebug() << "FREQS" << frequencies;
    m_frequencyBox->clear();
    for (const float frequency : std::as_const(frequencies))
        m_frequencyBox->addItem(QString::number(frequency, 'f', 0) + QLatin1Char(' ') + GenericText::tr("Hz"),
                                frequency);

    // Old montages missing from the new list are deleted; ones passed again stay as the same
    // objects. The objects of the new list become owned here.
    for (MontageList *old : std::as_const(m_montages)) {
        if (!montages.contains(old))
            delete old;
    }
    m_montages = montages;
    {
        // Blocked while it is refilled; showMontage then picks the first title itself, and an
        // empty list shows nothing.
        const QSignalBlocker blocker(m_montageBox);
        m_montageBox->clear();
        for (const MontageList *montage : std::as_const(m_montages))
            m_montageBox->addItem(montage->title());
    }
    showMontage(m_montages.isEmpty() ? QString() : m_montages.first()->title());
}

MontageList *MontageListEditor::findMontage(QString title) const
{
    for (MontageList *montage : m_montages) {
        // Exact, case-sensitive title match; the first one found wins.
        if (montage->title() == title)
            return montage;
    }
    return nullptr;
}

void MontageListEditor::showMontage(QString title)
{
    // The working copy is replaced on every call. An unknown title leaves an empty copy and clears
    // the current title, so Save and Remove do nothing and Clone acts like New.
    m_table->clearContents();
    m_table->setRowCount(0);
    delete m_workingMontage;
    m_workingMontage = new MontageList(QString(), false);

    MontageList *found = findMontage(title);
    if (!found) {
        m_currentTitle.clear();
        m_currentPath.clear();
        m_sourcePath.clear();
        return;
    }
    // The source path lets saveMontage recognise the file this montage came from and overwrite it
    // without asking.
    m_sourcePath = found->path();
    m_workingMontage->setChannels(found->channels());
    m_workingMontage->setFrequency(found->frequency());
    m_workingMontage->setTitle(found->title());
    m_currentTitle = found->title();
    // m_currentPath stays empty until a save succeeds. The first save of a shown montage therefore
    // checks for an existing file, and later saves write straight to the same path.
    m_currentPath.clear();
    {
        const QSignalBlocker blocker(m_montageBox);
        m_montageBox->setCurrentIndex(int(m_montages.indexOf(found)));
    }

    const QList<MontageChannel> channels = m_workingMontage->channels();
    m_table->setColumnCount(ColumnCount);
    m_table->setRowCount(int(channels.size()));
    m_table->setHorizontalHeaderLabels({GenericText::tr("Title"), QStringLiteral("G1"), QStringLiteral("G2"),
                                        GenericText::tr("LPF"), GenericText::tr("HPF"), GenericText::tr("BSF"),
                                        GenericText::tr("Scale")});
    for (int row = 0; row < channels.size(); ++row)
        fillRow(row, channels.at(row));
    // The title takes the room the numbers leave.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
}

void MontageListEditor::fillRow(int row, const MontageChannel &channel)
{
    m_table->setCellWidget(row, TitleColumn, new QLineEdit(channel.name));
    m_table->setCellWidget(row, G1Column, channelBox(channel.G1));
    m_table->setCellWidget(row, G2Column, channelBox(channel.G2));
    // Cut-offs accept 0 to 1000 and the scale ±100000. A stored value outside that range shows
    // clamped but is kept as it was unless the cell is edited.
    m_table->setCellWidget(row, LpfColumn, numberBox(0, 1000, channel.LP));
    m_table->setCellWidget(row, HpfColumn, numberBox(0, 1000, channel.HP));
    m_table->setCellWidget(row, BsfColumn, numberBox(0, 1000, channel.BS));
    m_table->setCellWidget(row, ScaleColumn, numberBox(-100000, 100000, channel.scale));
}

QStringList MontageListEditor::montageFileTitles() const
{
    QStringList titles;
    // Titles are the file names with ".xml" removed, ignoring case; e.g. "Sleep.XML" gives
    // "Sleep".
    for (QString name : FileUtilities::getFilesOfType(m_folder, QStringLiteral("xml"), false, false))
        titles << name.remove(QStringLiteral(".xml"), Qt::CaseInsensitive);
    return titles;
}

QString MontageListEditor::uniqueTitle(QString base) const
{
    const QStringList titles = montageFileTitles();
    const auto taken = [&titles](const QString &candidate) {
        // Case is ignored, as in titleError, so "montage" counts as taking "Montage".
        return titles.contains(candidate, Qt::CaseInsensitive);
    };
    if (!taken(base))
        return base;
    // Example: with "Montage" and "Montage (2)" taken, the result is "Montage (3)"; the loop stops
    // at the first free number.
    for (int n = 2;; ++n) {
        const QString candidate = base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        if (!taken(candidate))
            return candidate;
    }
}

QString MontageListEditor::titleError(const QString &typed) const
{
    // Trimmed first, as create() trims the title it writes, so the title that passes the check is
    // the file name used.
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return GenericText::tr("Title cannot be empty");
    if (!FileUtilities::acceptableFileName(name))
        return GenericText::tr("A title cannot contain \\ / : * ? \" < > and cannot be \".\" or \"..\"");
    // Only files in the folder count; montages handed in with no file there do not block a title.
    if (montageFileTitles().contains(name, Qt::CaseInsensitive))
        return GenericText::tr("Montage with this name already exists");
    return QString();
}

QDialog *MontageListEditor::titleDialog(QString proposedTitle, const MontageList *montage)
{
    return new MontageTitleDialog(this, proposedTitle, montage);
}

bool MontageListEditor::askTitle(QString proposedTitle, const MontageList *montage)
{
    // The dialog is modal and is deleted when exec returns; only whether it was accepted comes
    // back.
    std::unique_ptr<QDialog> dialog(titleDialog(proposedTitle, montage));
    return dialog->exec() == QDialog::Accepted;
}

void MontageListEditor::newMontage()
{
    askTitle(uniqueTitle(GenericText::tr("Montage")), nullptr);
}

void MontageListEditor::cloneMontage()
{
    // The copy holds the table's current cells, edits included, and is deleted after the dialog,
    // which keeps its own copy. With no montage shown it is null, and the dialog writes an empty
    // montage.
    const std::unique_ptr<MontageList> copy(montageFromTable());
    askTitle(uniqueTitle(m_currentTitle.isEmpty() ? GenericText::tr("Montage") : m_currentTitle), copy.get());
}

void MontageListEditor::removeMontage()
{
    // Only a montage saved while shown has m_currentPath, so a montage that was shown but not yet
    // saved cannot be removed.
    if (m_currentTitle.isEmpty() || !QFile::exists(m_currentPath))
        return;
    const QString text = tr("Remove montage") + QLatin1Char('"') + m_currentTitle + QStringLiteral("\"?");
    if (AppHelper::confirmDialog(tr("Montage removal"), text, QMessageBox::Information))
        QFile::remove(m_currentPath);
}

MontageList *MontageListEditor::montageFromTable() const
{
    // Null without a shown montage; otherwise a new object that the caller owns.
    if (!m_workingMontage || m_currentTitle.isEmpty())
        return nullptr;
    auto *montage = new MontageList(QString(), false);
    montage->setTitle(m_workingMontage->title());
    montage->setFrequency(m_workingMontage->frequency());
    const QList<MontageChannel> shown = m_workingMontage->channels();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // Each row starts from the working copy's channel, so fields without a cell keep their
        // values; rows past the copy start from a default channel.
        MontageChannel channel = row < shown.size() ? shown.at(row) : MontageChannel();
        if (auto *name = qobject_cast<QLineEdit *>(m_table->cellWidget(row, TitleColumn)))
            channel.name = name->text();
        readChannelIndex(m_table->cellWidget(row, G1Column), channel.G1);
        readChannelIndex(m_table->cellWidget(row, G2Column), channel.G2);
        readNumber(m_table->cellWidget(row, LpfColumn), channel.LP);
        readNumber(m_table->cellWidget(row, HpfColumn), channel.HP);
        readNumber(m_table->cellWidget(row, BsfColumn), channel.BS);
        readNumber(m_table->cellWidget(row, ScaleColumn), channel.scale);
        montage->addChannel(channel);
    }
    return montage;
}

void MontageListEditor::saveMontage()
{
    if (!m_workingMontage || m_currentTitle.isEmpty())
        return;
    QString target = m_currentPath;
    if (target.isEmpty()) {
        // The title names the file: one that is no file name is not written.
        if (m_folder.isEmpty() || !FileUtilities::acceptableFileName(m_currentTitle))
            return;
        // Example: folder "/m/" and title "Sleep" give "/m/Sleep.xml".
        target = m_folder + m_currentTitle + QStringLiteral(".xml");
    }
    // A montage file of that name that the shown montage was not read from
    // (nor saved to before) is replaced only when the user says so.
    if (m_currentPath.isEmpty() && QFileInfo::exists(target) && !sameFile(target, m_sourcePath)) {
        const QString question = tr("The montage file\n%1\nexists already. Replace it with the montage \"%2\"?")
                                     .arg(QDir::toNativeSeparators(target), m_currentTitle);
        if (!AppHelper::confirmDialog(tr("Save montage"), question, QMessageBox::Question))
            return;
    }
    // Never null here, as the same conditions were checked at the top.
    const std::unique_ptr<MontageList> montage(montageFromTable());
    QString error;
    if (!montage->save(target, &error)) {
        AppHelper::warningMessage(tr("The montage could not be saved:\n%1\n\n%2")
                                      .arg(QDir::toNativeSeparators(target), error),
                                  tr("Save montage"), QMessageBox::Warning);
        return;
    }
    // Stored only after a successful save, so later saves skip the replace question and Remove can
    // find the file.
    m_currentPath = target;
}

// ---- title dialog

MontageTitleDialog::MontageTitleDialog(MontageListEditor *editor, QString proposedTitle, const MontageList *montage)
    : QDialog(editor), m_editor(editor)
{
    // The dialog keeps its own copy and deletes it with itself; without a montage, Create writes
    // an empty one.
    if (montage) {
        m_montage = new MontageList(QString(), false);
        m_montage->setTitle(montage->title());
        m_montage->setFrequency(montage->frequency());
        m_montage->setChannels(montage->channels());
    }
    setWindowTitle(GenericText::tr("Create montage"));
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(GenericText::tr("Montage title")));
    m_titleEdit = new QLineEdit(proposedTitle);
    layout->addWidget(m_titleEdit);
    m_errorLabel = new QLabel();
    m_errorLabel->setStyleSheet(QStringLiteral("color: #C30"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);
    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    m_createButton = new QPushButton(GenericText::tr("Create"));
    m_cancelButton = new QPushButton(GenericText::tr("Cancel"));
    buttons->addWidget(m_createButton);
    buttons->addStretch(100);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    // The button stays disabled until the user edits the title, since only textEdited runs the
    // check.
    m_createButton->setEnabled(false);
    connect(m_titleEdit, &QLineEdit::textEdited, this, &MontageTitleDialog::check);
    connect(m_createButton, &QPushButton::clicked, this, &MontageTitleDialog::create);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

MontageTitleDialog::~MontageTitleDialog()
{
    delete m_montage;
}

void MontageTitleDialog::check()
{
    // titleError reads the folder's files again, so each keystroke is checked against the folder
    // as it is now.
    const QString error = m_editor->titleError(m_titleEdit->text());
    m_createButton->setEnabled(error.isEmpty());
    m_errorLabel->setText(error);
    m_errorLabel->setVisible(!error.isEmpty());
}

void MontageTitleDialog::create()
{
    // Checked again: the folder may have changed since the last edit.
    check();
    const QString name = m_titleEdit->text().trimmed();
    // check() has just set the button from the current text, so a disabled button means the title
    // failed; an empty folder leaves nowhere to write.
    if (!m_createButton->isEnabled() || m_editor->folder().isEmpty())
        return;
    // Example: folder "/m/" and title "Sleep" give "/m/Sleep.xml".
    const QString path = m_editor->folder() + name + QStringLiteral(".xml");
    QString error;
    bool written = false;
    if (m_montage) {
        // The file is named after its montage's title.
        m_montage->setTitle(name);
        written = m_montage->saveAs(path, &error);
    } else {
        MontageList empty(QString(), false);
        written = empty.save(path, &error);
    }
    if (!written) {
        // The dialog stays: the user may try again or cancel.
        AppHelper::warningMessage(MontageListEditor::tr("The montage could not be saved:\n%1\n\n%2")
                                      .arg(QDir::toNativeSeparators(path), error),
                                  GenericText::tr("Create montage"), QMessageBox::Warning);
        return;
    }
    // Set before accept(), so it is already in place when exec returns Accepted.
    m_writtenPath = path;
    accept();
}
