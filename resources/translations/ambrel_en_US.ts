<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AboutAppWidget</name>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>Developers</source>
        <translation>Developers</translation>
    </message>
    <message>
        <source>1 Example Street, Example City, 00000</source>
        <translation>1 Example Street, Example City, 00000</translation>
    </message>
    <message>
        <source>+1 555 0100</source>
        <translation>+1 555 0100</translation>
    </message>
</context>
<context>
    <name>CorvaneMainMenu</name>
    <message>
        <source>New
version</source>
        <translation>New
version</translation>
    </message>
</context>
<context>
    <name>CorvaneMainWindow</name>
    <message>
        <source>Device</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Device connection and data</source>
        <translation>Device connection and data</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>View recorded data for current profile</source>
        <translation>View recorded data for current profile</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>System, device and connection settings</source>
        <translation>System, device and connection settings</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Program info and feedback</source>
        <translation>Program info and feedback</translation>
    </message>
    <message>
        <source>Новая версия</source>
        <translation>New version</translation>
    </message>
</context>
<context>
    <name>DeviationChart</name>
    <message>
        <source>Deviation</source>
        <translation>Deviation</translation>
    </message>
</context>
<context>
    <name>Generic</name>
    <message>
        <source>Language change</source>
        <translation>Language change</translation>
    </message>
    <message>
        <source>To translate the app to the other language a restart is required. 
Restart now?</source>
        <translation>To translate the app to the other language a restart is required. 
Restart now?</translation>
    </message>
    <message>
        <source>Not now</source>
        <translation>Not now</translation>
    </message>
    <message>
        <source>1.Common</source>
        <translation>Common</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>Filters</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>m</source>
        <translation>m</translation>
    </message>
    <message>
        <source>RRDetector</source>
        <translation>RR detector</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Filename</translation>
    </message>
</context>
<context>
    <name>PoincarePlot</name>
    <message>
        <source>Poincare</source>
        <translation>Scattergram</translation>
    </message>
    <message>
        <source>Auto scale min and max</source>
        <translation>Auto scale min and max</translation>
    </message>
</context>
<context>
    <name>PulseRangeStatsViewer</name>
    <message>
        <source>Pulse range</source>
        <translation>Pulse variation</translation>
    </message>
    <message>
        <source>Blood pressure</source>
        <translation>Blood pressure</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Записи</source>
        <translation>Records</translation>
    </message>
</context>
<context>
    <name>RecordsTableWidget</name>
    <message>
        <source>Records</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>Refresh records list</source>
        <translation>Refresh records list</translation>
    </message>
    <message>
        <source>Open record file</source>
        <translation>Open record file</translation>
    </message>
    <message>
        <source>Move this record to trash?</source>
        <translation>Move this record to trash?</translation>
    </message>
    <message>
        <source>Move these records to trash?</source>
        <translation>Move these records to trash?</translation>
    </message>
    <message>
        <source>Move this folder to trash?</source>
        <translation>Move this folder to trash?</translation>
    </message>
    <message>
        <source>Move these folders to trash?</source>
        <translation>Move these folders to trash?</translation>
    </message>
    <message>
        <source>Move these files and folders to trash?</source>
        <translation>Move these files and folders to trash?</translation>
    </message>
    <message>
        <source>Remove records</source>
        <translation>Remove records</translation>
    </message>
    <message>
        <source>These files could not be moved to the trash:</source>
        <translation>These files could not be moved to the trash:</translation>
    </message>
    <message>
        <source>Отрезок</source>
        <translation>Segment</translation>
    </message>
</context>
<context>
    <name>RecordsTreeWidget</name>
    <message>
        <source>Move records</source>
        <translation>Move records</translation>
    </message>
    <message>
        <source>These files could not be moved:</source>
        <translation>These files could not be moved:</translation>
    </message>
</context>
<context>
    <name>RhythmogrammWidget</name>
    <message>
        <source>Intervallogramm</source>
        <translation>Intervallogramm</translation>
    </message>
    <message>
        <source>No data to display</source>
        <translation>No data to display</translation>
    </message>
    <message>
        <source>#</source>
        <translation>#</translation>
    </message>
    <message>
        <source>Filtered and smoothened</source>
        <translation>Filtered and smoothened</translation>
    </message>
    <message>
        <source>Filtered</source>
        <translation>Filtered</translation>
    </message>
    <message>
        <source>Original (default)</source>
        <translation>Original (default)</translation>
    </message>
    <message>
        <source>Show height from 0</source>
        <translation>Show height from 0</translation>
    </message>
</context>
<context>
    <name>CorvaneLanguage</name>
    <message>
        <source>en_US</source>
        <translation>English</translation>
    </message>
    <message>
        <source>ru_RU</source>
        <translation>Русский</translation>
    </message>
</context>
<context>
    <name>DimensionRR</name>
    <message>
        <source>BPM</source>
        <translation>BPM</translation>
    </message>
    <message>
        <source>MS</source>
        <translation>MS</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
</context>
<context>
    <name>ECGProcessingTemplate</name>
    <message>
        <source>Human</source>
        <translation>Human</translation>
    </message>
    <message>
        <source>Rodent</source>
        <translation>Rodent</translation>
    </message>
</context>
<context>
    <name>Experiment</name>
    <message>
        <source>Отрезок</source>
        <translation>Segment</translation>
    </message>
    <message>
        <source>No channels!</source>
        <translation>No channels!</translation>
    </message>
</context>
<context>
    <name>RizevuCore</name>
    <message>
        <source>No device is running.</source>
        <translation>No device is running.</translation>
    </message>
    <message>
        <source>The record file cannot be written: %1</source>
        <translation>The record file cannot be written: %1</translation>
    </message>
    <message>
        <source>The recording was stopped: the record file cannot be written (is the disk full?): %1</source>
        <translation>The recording was stopped: the record file cannot be written (is the disk full?): %1</translation>
    </message>
</context>
<context>
    <name>Generic</name>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>StartDeviceSearchOnStartup</source>
        <translation>Device search on startup</translation>
    </message>
    <message>
        <source>AdvancedSettings</source>
        <translation>Advanced settings</translation>
    </message>
    <message>
        <source>HPF</source>
        <translation>HPF</translation>
    </message>
    <message>
        <source>LPF</source>
        <translation>LPF</translation>
    </message>
    <message>
        <source>BSF</source>
        <translation>BSF</translation>
    </message>
    <message>
        <source>BSF2</source>
        <translation>BSF2</translation>
    </message>
    <message>
        <source>HPFOrder</source>
        <translation>HPF order</translation>
    </message>
    <message>
        <source>LPFOrder</source>
        <translation>LPF order</translation>
    </message>
    <message>
        <source>UseFIR</source>
        <translation>Use FIR filters</translation>
    </message>
    <message>
        <source>FullScreen</source>
        <translation>Full screen mode</translation>
    </message>
    <message>
        <source>VisualYScale</source>
        <translation>Vertical signal scale</translation>
    </message>
    <message>
        <source>VisualXSeconds</source>
        <translation>Horizontal signal scale</translation>
    </message>
    <message>
        <source>VisualYOfflineScaleMKVPerMM</source>
        <translation>Vertical signal scale (for EDF)</translation>
    </message>
    <message>
        <source>VisualXOfflineMMPerSecond</source>
        <translation>Horizontal signal scale (for EDF)</translation>
    </message>
    <message>
        <source>VisualAntialiasing</source>
        <translation>Pixel antialiasing</translation>
    </message>
    <message>
        <source>VisualRawGraphicMode</source>
        <translation>No visual approximation</translation>
    </message>
    <message>
        <source>CheckForNewVersion</source>
        <translation>Check for new versions</translation>
    </message>
    <message>
        <source>ForcedVersionCheck</source>
        <translation>Forced version update behavior</translation>
    </message>
    <message>
        <source>DeviceDebug</source>
        <translation>Enabled debugging devices</translation>
    </message>
    <message>
        <source>RecordRawEDFAlongside</source>
        <translation>Additional raw data record</translation>
    </message>
    <message>
        <source>RecordTDFAlongside</source>
        <translation>Additional data record in text format</translation>
    </message>
    <message>
        <source>ColorTheme</source>
        <translation>Color theme</translation>
    </message>
    <message>
        <source>ECGTemplate</source>
        <translation>ECG template</translation>
    </message>
    <message>
        <source>HumanVLF</source>
        <translation>VLF</translation>
    </message>
    <message>
        <source>RodentVLF</source>
        <translation>VLF</translation>
    </message>
    <message>
        <source>HumanLF</source>
        <translation>LF</translation>
    </message>
    <message>
        <source>RodentLF</source>
        <translation>LF</translation>
    </message>
    <message>
        <source>HumanHF</source>
        <translation>HF</translation>
    </message>
    <message>
        <source>RodentHF</source>
        <translation>HF</translation>
    </message>
    <message>
        <source>HumanUHF</source>
        <translation>UHF</translation>
    </message>
    <message>
        <source>RodentUHF</source>
        <translation>UHF</translation>
    </message>
    <message>
        <source>HumanTP</source>
        <translation>SF</translation>
    </message>
    <message>
        <source>RodentTP</source>
        <translation>SF</translation>
    </message>
    <message>
        <source>ErasePatientNameAfterRecord</source>
        <translation>Erase subject field after record</translation>
    </message>
    <message>
        <source>OpenExportedExcel</source>
        <translation>Open files after export</translation>
    </message>
    <message>
        <source>PulseRangeInterval</source>
        <translation>Average heart rate estimation interval</translation>
    </message>
    <message>
        <source>LimitRR300</source>
        <translation>Limit segments to 300 values</translation>
    </message>
    <message>
        <source>DimensionRR</source>
        <translation>Dimension</translation>
    </message>
    <message>
        <source>AllowNonECGDevices</source>
        <translation>Allow non ECG devices</translation>
    </message>
    <message>
        <source>High pass filter</source>
        <translation>High pass filter</translation>
    </message>
    <message>
        <source>Low pass filter</source>
        <translation>Low pass filter</translation>
    </message>
    <message>
        <source>Band stop filter</source>
        <translation>Band stop filter</translation>
    </message>
    <message>
        <source>Secondary band stop filter</source>
        <translation>Secondary band stop filter</translation>
    </message>
    <message>
        <source>HumanVLFDescription</source>
        <translation>Very low frequency range</translation>
    </message>
    <message>
        <source>RodentVLFDescription</source>
        <translation>Very low frequency range</translation>
    </message>
    <message>
        <source>HumanLFDescription</source>
        <translation>Low frequency range</translation>
    </message>
    <message>
        <source>RodentLFDescription</source>
        <translation>Low frequency range</translation>
    </message>
    <message>
        <source>HumanHFDescription</source>
        <translation>High frequency range</translation>
    </message>
    <message>
        <source>RodentHFDescription</source>
        <translation>High frequency range</translation>
    </message>
    <message>
        <source>HumanUHFDescription</source>
        <translation>Ultra high frequency range</translation>
    </message>
    <message>
        <source>RodentUHFDescription</source>
        <translation>Ultra high frequency range</translation>
    </message>
    <message>
        <source>HumanTPDescription</source>
        <translation>Observed spectrum frequency range (for TP)</translation>
    </message>
    <message>
        <source>RodentTPDescription</source>
        <translation>Max observed spectrum frequency (for TP)</translation>
    </message>
    <message>
        <source>2.DataProcessing</source>
        <translation>Data processing</translation>
    </message>
    <message>
        <source>3.UI</source>
        <translation>UI</translation>
    </message>
    <message>
        <source>6.VirtualDevices</source>
        <translation>Virtual devices</translation>
    </message>
    <message>
        <source>mkV/mm</source>
        <translation>μV/mm</translation>
    </message>
    <message>
        <source>mm/s</source>
        <translation>mm/s</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Filename</translation>
    </message>
    <message>
        <source>PatientName</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>PatientComment</source>
        <translation>Comment</translation>
    </message>
</context>
<context>
    <name>RRAlgorithm</name>
    <message>
        <source>ECG</source>
        <translation>ECG</translation>
    </message>
    <message>
        <source>PeakDetector</source>
        <translation>Peak detector</translation>
    </message>
</context>
<context>
    <name>Generic</name>
    <message>
        <source>Manual</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>Open app manual</source>
        <translation>Open app manual</translation>
    </message>
    <message>
        <source>Open API in browser</source>
        <translation>Open API in browser</translation>
    </message>
    <message>
        <source>ChangeLog</source>
        <translation>ChangeLog</translation>
    </message>
    <message>
        <source>Open change log</source>
        <translation>Open change log</translation>
    </message>
    <message>
        <source>New version</source>
        <translation>New version</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Filename</translation>
    </message>
</context>
<context>
    <name>NewVersionChecker</name>
    <message>
        <source>Click to download new version</source>
        <translation>Click to download new version</translation>
    </message>
</context>
<context>
    <name>PageAbout</name>
    <message>
        <source>Tarvix</source>
        <translation>Tarvix</translation>
    </message>
    <message>
        <source>Anna Example</source>
        <translation>Anna Example</translation>
    </message>
    <message>
        <source>Boris Sample</source>
        <translation>Boris Sample</translation>
    </message>
    <message>
        <source>Clara Placeholder</source>
        <translation>Clara Placeholder</translation>
    </message>
    <message>
        <source>Dmitri Demo</source>
        <translation>Dmitri Demo</translation>
    </message>
    <message>
        <source>Elena Mock</source>
        <translation>Elena Mock</translation>
    </message>
</context>
<context>
    <name>RecordPageStandIn</name>
    <message>
        <source>File does not exist</source>
        <translation>File does not exist</translation>
    </message>
</context>
</TS>
