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
    <name>CalcType</name>
    <message>
        <source>HeartRate</source>
        <translation>HR</translation>
    </message>
    <message>
        <source>RRNN</source>
        <translation>RRNN</translation>
    </message>
    <message>
        <source>SDNN</source>
        <translation>SDNN</translation>
    </message>
    <message>
        <source>RMSSD</source>
        <translation>RMSSD</translation>
    </message>
    <message>
        <source>pNN3</source>
        <translation>pNN3</translation>
    </message>
    <message>
        <source>pNN5</source>
        <translation>pNN5</translation>
    </message>
    <message>
        <source>pNN10</source>
        <translation>pNN10</translation>
    </message>
    <message>
        <source>CV</source>
        <translation>CV</translation>
    </message>
    <message>
        <source>Mo</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>AMo</source>
        <translation>AMo</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>VariableRange</source>
        <translation>VR</translation>
    </message>
    <message>
        <source>TensionIndex</source>
        <translation>TI</translation>
    </message>
    <message>
        <source>TensionIndexRodent</source>
        <translation>TIrod</translation>
    </message>
    <message>
        <source>VegBalanceIndex</source>
        <translation>VBI</translation>
    </message>
    <message>
        <source>VegRhythmIndex</source>
        <translation>VRI</translation>
    </message>
    <message>
        <source>AdaptProcRegIndex</source>
        <translation>ARPI</translation>
    </message>
    <message>
        <source>TP</source>
        <translation>TP</translation>
    </message>
    <message>
        <source>HF</source>
        <translation>HF</translation>
    </message>
    <message>
        <source>LF</source>
        <translation>LF</translation>
    </message>
    <message>
        <source>VLF</source>
        <translation>VLF</translation>
    </message>
    <message>
        <source>HF_percent</source>
        <translation>HF%</translation>
    </message>
    <message>
        <source>LF_percent</source>
        <translation>LF%</translation>
    </message>
    <message>
        <source>VLF_percent</source>
        <translation>VLF%</translation>
    </message>
    <message>
        <source>LFtoHF</source>
        <translation>LF/HF</translation>
    </message>
    <message>
        <source>IC</source>
        <translation>IC</translation>
    </message>
    <message>
        <source>HeartRateDescription</source>
        <translation>Heart rate (bpm)</translation>
    </message>
    <message>
        <source>RRNNDescription</source>
        <translation>Average RR duration (ms)</translation>
    </message>
    <message>
        <source>SDNNDescription</source>
        <translation>Standard deviation of normal RR intervals (ms)</translation>
    </message>
    <message>
        <source>RMSSDDescription</source>
        <translation>Square root of mean-square sequential RR intervals (ms)</translation>
    </message>
    <message>
        <source>pNN3Description</source>
        <translation>Percentage of RR intervals, different from the previous one for more than 3 ms (%)</translation>
    </message>
    <message>
        <source>pNN5Description</source>
        <translation>Percentage of RR intervals, different from the previous one for more than 5 ms (%)</translation>
    </message>
    <message>
        <source>pNN10Description</source>
        <translation>Percentage of RR intervals, different from the previous one for more than 10 ms (%)</translation>
    </message>
    <message>
        <source>CVDescription</source>
        <translation>Variation coefficient - normalized evaluation of SDRR (%), CV = SDNN/ RRNN * 100%</translation>
    </message>
    <message>
        <source>MoDescription</source>
        <translation>Mode - most occuring RR intervals value range (ms)</translation>
    </message>
    <message>
        <source>AMoDescription</source>
        <translation>Mode amplitude - the amount of cardiosignals equal to the Mode value</translation>
    </message>
    <message>
        <source>MinDescription</source>
        <translation>Minimum RR value</translation>
    </message>
    <message>
        <source>MaxDescription</source>
        <translation>Maximum RR value</translation>
    </message>
    <message>
        <source>VariableRangeDescription</source>
        <translation>Variation range - difference between max and min value of RR intervals (мс)</translation>
    </message>
    <message>
        <source>TensionIndexDescription</source>
        <translation>Tension index, TI=AMo/(2×V×Mo)</translation>
    </message>
    <message>
        <source>TensionIndexRodentDescription</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VegBalanceIndexDescription</source>
        <translation>Vegetation balance index, VBI = AMo/VR</translation>
    </message>
    <message>
        <source>VegRhythmIndexDescription</source>
        <translation>Vegetation rhythm index, VRI = 1/(Mo×VR)</translation>
    </message>
    <message>
        <source>AdaptProcRegIndexDescription</source>
        <translation>Adaptation index of regulatory processes, ARPI = AMo/Mo</translation>
    </message>
    <message>
        <source>TPDescription</source>
        <translation>Spectrum power (ms²) in frequency range of</translation>
    </message>
    <message>
        <source>HFDescription</source>
        <translation>High frequency spectrum power (ms²) in range of</translation>
    </message>
    <message>
        <source>LFDescription</source>
        <translation>Low frequency spectrum power (ms²) in range of</translation>
    </message>
    <message>
        <source>VLFDescription</source>
        <translation>Very low frequency spectrum power (ms²) in range of</translation>
    </message>
    <message>
        <source>HF_percentDescription</source>
        <translation>High frequency spectrum portion (%)</translation>
    </message>
    <message>
        <source>LF_percentDescription</source>
        <translation>Low frequency spectrum portion (%)</translation>
    </message>
    <message>
        <source>VLF_percentDescription</source>
        <translation>Very low frequency spectrum portion (%)</translation>
    </message>
    <message>
        <source>LFtoHFDescription</source>
        <translation>Vagosympathetic interaction index</translation>
    </message>
    <message>
        <source>ICDescription</source>
        <translation>Index of centralization, IC = (LF + HF) / VLF</translation>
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
    <message>
        <source>ms2</source>
        <translation>ms²</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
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
    <message>
        <source>О</source>
        <translation>S</translation>
    </message>
    <message>
        <source>RR_TS</source>
        <translation>T, ms</translation>
    </message>
    <message>
        <source>RR_raw</source>
        <translation>RR, ms</translation>
    </message>
    <message>
        <source>params</source>
        <translation>Param</translation>
    </message>
    <message>
        <source>Deviation</source>
        <translation>Deviation</translation>
    </message>
    <message>
        <source>values</source>
        <translation>Values</translation>
    </message>
    <message>
        <source>Spectrum</source>
        <translation>Spectrum</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>Values</source>
        <translation>Values</translation>
    </message>
    <message>
        <source>Intervallogramm</source>
        <translation>Intervallogramm</translation>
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
