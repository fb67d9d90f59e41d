/*
 * Builds the card for one found device: a flat clickable button whose grid holds a picture, the
 * name with a battery gauge, the montage line, the favourite star and a countdown row underneath.
 * The constructor wires the card to the application model (star, auto-start countdown, montage
 * setting) and to the core (battery level), and keeps those connections in m_connections. The
 * model is fetched through CorvaneModel::Instance() at each use and the core is held in a
 * QPointer, so either may be missing at any call. A click cancels another device's countdown,
 * queues startDevice on the core with the stored offer, and then emits selected. picturePath and
 * modeText are static and derive the picture and the montage line from the offer alone.
 */
#include "live/CorvaneDeviceButton.h"

#include "app/CorvaneModel.h"
#include "app/settings/CorvaneSettings.h"
#include "core/virtual/EDFVirtualDevice.h"
#include "devices/virtual/GeneratorVirtualDevice.h"
#include "kit/MediaHelper.h"
#include "kit/StyleHelper.h"
#include "live/BatteryWidget.h"
#include "live/MontageListEditor.h"
#include "signal/montage/MontageList.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>

namespace {

// The model value of virtual devices. modeText and openMontageEditor compare against it, so a
// virtual device gets no automontage text and no montage editor.
const QString kVirtual = QStringLiteral("Virtual");

// The default filters of a device's montage, as the core keeps them:
// high-pass 2 Hz, low-pass 40 Hz, band-stop 50 Hz.
constexpr float kDefaultHighPass = 2;
constexpr float kDefaultLowPass = 40;
constexpr float kDefaultBandStop = 50;

// The star in both states (filled when checked), black in the light theme
// and white in the dark one.
QIcon starIcon(bool dark)
{
    // Dark theme pictures go through iconColored with white. Light theme pictures are used as
    // stored.
    const auto picture = [dark](const QString &path) {
        return dark ? MediaHelper::iconColored(path, QStringLiteral("#FFF"), QStringLiteral("#000"))
                    : MediaHelper::icon(path);
    };
    QIcon icon;
    const QSize size(24, 24);
    // The Off pixmap is the outline and the On pixmap is the filled star. A checkable button using
    // this icon therefore switches picture with its checked state.
    icon.addPixmap(picture(QStringLiteral(":/Images/star-outline.svg")).pixmap(size), QIcon::Normal, QIcon::Off);
    icon.addPixmap(picture(QStringLiteral(":/Images/star.svg")).pixmap(size), QIcon::Normal, QIcon::On);
    return icon;
}

} // namespace

QString CorvaneDeviceButton::picturePath(const QString &deviceName)
{
    // Both helpers ignore case. begins anchors at the start of the name, while holds matches a
    // part anywhere in it.
    const auto begins = [&deviceName](const QString &prefix) {
        return deviceName.startsWith(prefix, Qt::CaseInsensitive);
    };
    const auto holds = [&deviceName](const QStringList &parts) {
        for (const QString &part : parts) {
            if (deviceName.contains(part, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    // This is the fallback when no rule below matches. The rules are tried in order and the first
    // hit wins. For example, "Amb-8R" starts with "Amb", so it gets Ambrel.png before the "8R"
    // rule is reached, and "LQ2-EEG-6R" gets Linvara.png.
    QString picture = QStringLiteral("Corvane-8W.png");
    if (begins(QStringLiteral("LQ2-EEG")))
        picture = QStringLiteral("Linvara.png");
    else if (holds({EDFVirtualDevice::deviceName}))
        picture = QStringLiteral("EDFDevice.png");
    else if (holds({GeneratorVirtualDevice::deviceName}))
        picture = QStringLiteral("GeneratorDevice.png");
    else if (begins(QStringLiteral("Amb")))
        picture = QStringLiteral("Ambrel.png");
    else if (holds({QStringLiteral("8R")}))
        picture = QStringLiteral("Corvane-8R.png");
    else if (holds({QStringLiteral("6Y"), QStringLiteral("6R"), QStringLiteral("6T"), QStringLiteral("OrnaK-6"),
                    QStringLiteral("Orna-K6")}))
        picture = QStringLiteral("Corvane-6R.svg");
    else if (holds({QStringLiteral("4R")}))
        picture = QStringLiteral("Corvane-4R.png");
    else if (holds({QStringLiteral("EMG-TAVO")}))
        picture = QStringLiteral("EMG-TAVO.png");
    else if (holds({QStringLiteral("VYK")}))
        picture = QStringLiteral("VYK.svg");
    return QStringLiteral(":/Images/CorvaneDevices/") + picture;
}

QString CorvaneDeviceButton::modeText(const DeviceInfo &info)
{
    QString text;
    // Only a non-virtual device gets the automontage prefix and the comma after it.
    if (info.model != kVirtual)
        text += tr("Автомонтаж") + QStringLiteral(", ");
    text += QString::number(info.preferredChannelCount) + tr("к.");
    // The rate comes from the first entry of channelModes, formatted with %g at six significant
    // digits and without trailing zeros. For example, model "X", 8 channels and a first mode of
    // 250.5 give the automontage text, then ", 8" and the channel suffix, then "@250.5" and "Hz".
    if (!info.channelModes.isEmpty()) {
        text += QLatin1Char('@') + QString::number(info.channelModes.first(), 'g', 6) +
                QCoreApplication::translate("Generic", "Hz");
    }
    return text;
}

CorvaneDeviceButton::CorvaneDeviceButton(DeviceInfo info, RizevuCore *core, QWidget *parent)
    : QPushButton(parent), m_info(std::move(info)), m_core(core)
{
    CorvaneModel *model = CorvaneModel::Instance();
    CorvaneSettings *settings = model ? model->settings() : nullptr;

    // The picture is a flat button that ignores the mouse, so clicks on it fall through to the
    // card and start the device.
    m_picture = new QPushButton();
    m_picture->setIcon(MediaHelper::icon(picturePath(m_info.name)));
    m_picture->setIconSize(QSize(32, 32));
    m_picture->setFlat(true);
    m_picture->setContentsMargins(0, 0, 0, 0);
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_name = new QLabel(m_info.name);
    m_name->setStyleSheet(QStringLiteral("font-size: 18px"));

    // The battery stays hidden until showBattery receives a non-negative level for this device.
    m_battery = new BatteryWidget(this);
    m_battery->hide();

    m_modeLine = new QPushButton(modeText(m_info));
    m_modeLine->setStyleSheet(QStringLiteral(
        "QPushButton { border: 0; font-size: 12px; color: #999; text-align: left; background: transparent; padding: "
        "0; } QPushButton:hover { background: #E6E6E6; color: #888 }"));
    // The mode line is visible only while a settings object exists and allows custom montages. The
    // connection at the end of the constructor keeps it following that setting.
    m_modeLine->setVisible(settings && settings->getAllowCustomMontage());

    m_star = new QPushButton();
    m_star->setFlat(true);
    m_star->setCheckable(true);
    m_star->setIconSize(QSize(24, 24));
    m_star->setStyleSheet(QStringLiteral("QPushButton, QPushButton:checked { background: transparent; border: 0; }"));
    StyleHelper::SetButtonIcon(m_star, starIcon(false), starIcon(true));
    m_star->setToolTip(QStringLiteral("<b>") + tr("Отметить устройство как \"любимое\"") +
                       QStringLiteral("</b><br/><br/><em>") +
                       tr("Любимые устройства автоматически запускаются при старте программы") +
                       QStringLiteral("</em>"));

    // The countdown row is hidden until showCountdown reports a running countdown for the
    // favourite that matches this card.
    m_countdown = new QPushButton();
    m_countdown->setFlat(true);
    m_countdown->setStyleSheet(QStringLiteral("color: ") + StyleHelper::ThemeValue(QStringLiteral("--n-accent"),
                                                                                   QStringLiteral("#159")) +
                               QStringLiteral("; padding: 0; margin-left: 38px; margin: 0; padding: 0;"));
    m_countdown->setContentsMargins(0, 0, 0, 0);
    m_countdown->hide();

    auto *nameRow = new QHBoxLayout();
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->addWidget(m_name, 0, Qt::AlignLeft);
    nameRow->addWidget(m_battery, 100, Qt::AlignLeft);
    auto *texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addLayout(nameRow, 100);
    texts->addWidget(m_modeLine, 0, Qt::AlignLeft);
    // Row 0 holds the picture, the texts and the star, with column 2 stretching so the star stays
    // next to the texts. Row 1 is the countdown, which spans from column 0 to the right edge
    // because of the -1 column span.
    auto *grid = new QGridLayout(this);
    grid->addWidget(m_picture, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addLayout(texts, 0, 1, Qt::AlignLeft);
    grid->addWidget(m_star, 0, 2, Qt::AlignLeft);
    grid->addWidget(m_countdown, 1, 0, 1, -1, Qt::AlignLeft);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setSpacing(1);
    grid->setRowStretch(0, 100);
    grid->setColumnStretch(2, 100);

    setMinimumHeight(48);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);

    // The card's own click starts the device. The mode line is a separate button, so its click
    // opens the montage editor instead.
    connect(this, &QPushButton::clicked, this, &CorvaneDeviceButton::startDevice);
    connect(m_modeLine, &QPushButton::clicked, this, &CorvaneDeviceButton::openMontageEditor);
    if (model) {
        // Clicking the countdown text cancels the automatic start through the model.
        connect(m_countdown, &QPushButton::clicked, model, &CorvaneModel::manualCancelFavoriteDeviceAutoStart);
        // The star writes the model only on a user click. Its checked state is always read back
        // from the model by showFavorite, so the stars on the other cards follow through
        // favoriteDeviceChanged.
        connect(m_star, &QPushButton::clicked, this, [this](bool checked) {
            if (CorvaneModel *m = CorvaneModel::Instance()) {
                if (checked)
                    m->setFavoriteDeviceInfo(m_info);
                else
                    m->setFavoriteDevice(QString());
            }
        });
        // These are queued connections. The model's and core's signals reach the card through the
        // event loop of the card's thread rather than inside the emitter's call.
        m_connections << connect(model, &CorvaneModel::favoriteDeviceTimeout, this,
                                 &CorvaneDeviceButton::showCountdown, Qt::QueuedConnection);
        m_connections << connect(model, &CorvaneModel::favoriteDeviceChanged, this, &CorvaneDeviceButton::showFavorite,
                                 Qt::QueuedConnection);
        m_connections << connect(settings, &BaseCorvaneSettings::changedAllowCustomMontage, m_modeLine,
                                 [this](bool on) { m_modeLine->setVisible(on); });
    }
    if (core) {
        m_connections << connect(core, &RizevuCore::deviceBatteryLevelUpdated, this, &CorvaneDeviceButton::showBattery,
                                 Qt::QueuedConnection);
    }
    // This sets the initial checked state of the star before any model signal arrives.
    showFavorite();
}

void CorvaneDeviceButton::showFavorite()
{
    CorvaneModel *model = CorvaneModel::Instance();
    // The star is checked only when a model exists and its favourite matches this offer.
    m_star->setChecked(model && model->matchesFavorite(m_info));
}

void CorvaneDeviceButton::startDevice()
{
    CorvaneModel *model = CorvaneModel::Instance();
    // A countdown for another device stops; this device's own goes on.
    if (model && !model->matchesFavorite(m_info))
        model->manualCancelFavoriteDeviceAutoStart();
    if (RizevuCore *core = m_core.data()) {
        // The lambda gets its own copy of the offer, so the queued call does not depend on the
        // card once it is posted. With AutoConnection, the call runs directly if the core lives in
        // this thread and is queued to the core's thread otherwise.
        const DeviceInfo info = m_info;
        QMetaObject::invokeMethod(
            core, [core, info] { core->startDevice(info, QList<MontageChannel>(), -1); }, Qt::AutoConnection);
    }
    // selected is emitted on every click, even when the core is gone and nothing was started.
    emit selected(m_info.name);
}

void CorvaneDeviceButton::openMontageEditor()
{
    // Virtual devices have no montage files, so the editor is not opened for them.
    if (m_info.model == kVirtual)
        return;
    CorvaneModel *model = CorvaneModel::Instance();
    auto *editor = new MontageListEditor();
    // Without a model, the editor gets an empty folder.
    editor->setFolder(model ? model->montagesFolder() : QString());
    // The editor is offered the device model, every channel mode, and the default montages built
    // with the file's default cut-offs: low-pass 40, high-pass 2 and band-stop 50.
    editor->setDeviceOptions(m_info.model, m_info.channelModes.values(),
                             RizevuCore::defaultMontages(m_info, kDefaultLowPass, kDefaultHighPass, kDefaultBandStop));
    // The dialog is modal and lives on the stack. Adding the editor to its layout makes the dialog
    // the editor's parent, so both are destroyed when exec returns and the function ends.
    QDialog dialog(this);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(editor);
    dialog.resize(editor->sizeHint());
    dialog.exec();
}

void CorvaneDeviceButton::showCountdown(int seconds)
{
    CorvaneModel *model = CorvaneModel::Instance();
    // A negative value hides the row. Any other value shows it only on the card whose offer
    // matches the favourite.
    const bool shown = model && model->matchesFavorite(m_info) && seconds >= 0;
    // The card grows from 48 to 72 pixels to make room for the countdown row, and shrinks back
    // when the row hides.
    setMinimumHeight(shown ? 72 : 48);
    m_countdown->setVisible(shown);
    // The displayed number is seconds + 1, so a tick of 0 reads as 1 second.
    m_countdown->setText(tr("Подключение через") + QLatin1Char(' ') + QString::number(seconds + 1) + tr("c") +
                         QStringLiteral(". ") + tr("Нажмите, чтобы прервать."));
}

void CorvaneDeviceButton::showBattery(int level)
{
    // Battery updates are ignored unless the core is alive and its current device has this card's
    // name.
    if (!m_core || m_core->currentDeviceInfo().name != m_info.name)
        return;
    // A negative level hides the gauge and leaves the last level set.
    m_battery->setVisible(level >= 0);
    if (level >= 0)
        m_battery->setLevel(level);
}
