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
    <name>CorvaneDeviceButton</name>
    <message>
        <source>Автомонтаж</source>
        <translation>Automontage</translation>
    </message>
    <message>
        <source>к.</source>
        <translation>ch</translation>
    </message>
    <message>
        <source>Отметить устройство как &quot;любимое&quot;</source>
        <translation>Mark device as favorite</translation>
    </message>
    <message>
        <source>Любимые устройства автоматически запускаются при старте программы</source>
        <translation>Favorite device will start automatically</translation>
    </message>
    <message>
        <source>Подключение через</source>
        <translation>Connecting in</translation>
    </message>
    <message>
        <source>c</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Нажмите, чтобы прервать.</source>
        <translation>Click to disconnect.</translation>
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
    <name>DeviceSearchWidget</name>
    <message>
        <source>Устройства не найдены</source>
        <translation>No devices found</translation>
    </message>
    <message>
        <source>Filter found devices by name</source>
        <translation>Filter found devices by name</translation>
    </message>
    <message>
        <source>Stop device</source>
        <translation>Stop device</translation>
    </message>
    <message>
        <source>Bluetooth is not found or is disabled</source>
        <translation>Bluetooth is not found or is disabled</translation>
    </message>
    <message>
        <source>Подключение к устройству</source>
        <translation>Connect to device</translation>
    </message>
    <message>
        <source>Searching for devices...</source>
        <translation>Searching for devices...</translation>
    </message>
    <message>
        <source>Start searching</source>
        <translation>Start searching</translation>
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
    <name>DataFiltersWidget</name>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Apply filters</source>
        <translation>Apply filters</translation>
    </message>
    <message>
        <source>Поканальный монтаж</source>
        <translation>Per channel montage</translation>
    </message>
</context>
<context>
    <name>EdfLabelRewrite</name>
    <message numerus="yes">
        <source>%n of them had not reached the record; they are added now, as the recording&apos;s log notes them.</source>
        <translation>
            <numerusform>%n of them had not reached the record; it is added now, as the recording&apos;s log notes it.</numerusform>
            <numerusform>%n of them had not reached the record; they are added now, as the recording&apos;s log notes them.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>EEGRecordingWidget</name>
    <message>
        <source>Запись</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Нажмите для начала записи EDF и CND файла</source>
        <translation>Click to start recording EDF and CND file</translation>
    </message>
    <message>
        <source>Файлы сохраняются в папку</source>
        <translation>Files are saved to a folder</translation>
    </message>
    <message>
        <source>Нажмите, что остановить запись файла:</source>
        <translation>Click to stop recording the file:</translation>
    </message>
    <message>
        <source>Приостановить запись</source>
        <translation>Pause recording</translation>
    </message>
    <message>
        <source>Продолжить запись</source>
        <translation>Continue recording</translation>
    </message>
</context>
<context>
    <name>FolderSelectWidget</name>
    <message>
        <source>Папка для записи:</source>
        <translation>Record folder</translation>
    </message>
    <message>
        <source>Записи</source>
        <translation>Records</translation>
    </message>
</context>
<context>
    <name>Generic</name>
    <message>
        <source>Horizontal scale</source>
        <translation>Horizontal scale</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>Montage</source>
        <translation>Montage</translation>
    </message>
    <message>
        <source>Create montage</source>
        <translation>Create montage</translation>
    </message>
    <message>
        <source>Montage title</source>
        <translation>Montage title</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>Title cannot be empty</source>
        <translation>Title cannot be empty</translation>
    </message>
    <message>
        <source>Montage with this name already exists</source>
        <translation>Montage with this name already exists</translation>
    </message>
    <message>
        <source>A title cannot contain \ / : * ? &quot; &lt; &gt; and cannot be &quot;.&quot; or &quot;..&quot;</source>
        <translation>A title cannot contain \ / : * ? &quot; &lt; &gt; and cannot be &quot;.&quot; or &quot;..&quot;</translation>
    </message>
    <message>
        <source>EDFPath</source>
        <translation>EDF file</translation>
    </message>
    <message>
        <source>GeneratorAmplitude</source>
        <translation>Amplitude</translation>
    </message>
    <message>
        <source>GeneratorBaseFrequency</source>
        <translation>Base frequency</translation>
    </message>
    <message>
        <source>GeneratorChannelNames</source>
        <translation>Channel names</translation>
    </message>
    <message>
        <source>GeneratorECGHRV</source>
        <translation>ECG rate variability</translation>
    </message>
    <message>
        <source>GeneratorECGbpm</source>
        <translation>ECG heart rate</translation>
    </message>
    <message>
        <source>GeneratorFrequencyIncrement</source>
        <translation>Frequency step</translation>
    </message>
    <message>
        <source>GeneratorSamplingRate</source>
        <translation>Sampling rate</translation>
    </message>
    <message>
        <source>GeneratorSecondFrequency</source>
        <translation>Second frequency</translation>
    </message>
    <message>
        <source>SignalType</source>
        <translation>Signal type</translation>
    </message>
    <message>
        <source>Vertical scale</source>
        <translation>Vertical scale</translation>
    </message>
    <message>
        <source>View</source>
        <translation>View</translation>
    </message>
    <message>
        <source>ms2</source>
        <translation>ms²</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>Automontage</source>
        <translation>Automontage</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Defaults</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>Divisor</source>
        <translation>Divisor</translation>
    </message>
    <message>
        <source>GraphicDivisor</source>
        <translation>Graphic divisor</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Title</translation>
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
    <name>ImportFromZipAction</name>
    <message>
        <source>Импорт из .zip</source>
        <translation>Import from .zip</translation>
    </message>
    <message>
        <source>Импорт из .ZIP</source>
        <translation>Import from .zip</translation>
    </message>
    <message>
        <source>Архив</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>The archive was not imported.</source>
        <translation>The archive was not imported.</translation>
    </message>
    <message>
        <source>These files exist already in the folder:</source>
        <translation>These files exist already in the folder:</translation>
    </message>
    <message>
        <source>Overwrite them with the files of the archive?</source>
        <translation>Overwrite them with the files of the archive?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>Skip existing</source>
        <translation>Skip existing</translation>
    </message>
    <message>
        <source>Extracting the archive…</source>
        <translation>Extracting the archive…</translation>
    </message>
    <message>
        <source>The archive was not imported; the folder is unchanged.</source>
        <translation>The archive was not imported; the folder is unchanged.</translation>
    </message>
</context>
<context>
    <name>PageDevice</name>
    <message>
        <source>DeviceSearch</source>
        <translation>Device search</translation>
    </message>
    <message>
        <source>Signals</source>
        <translation>Signals</translation>
    </message>
</context>
<context>
    <name>PasteAction</name>
    <message>
        <source>Вставить</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>These files and folders could not be moved:</source>
        <translation>These files and folders could not be moved:</translation>
    </message>
    <message>
        <source>a folder cannot be moved into itself or into one of its sub-folders</source>
        <translation>a folder cannot be moved into itself or into one of its sub-folders</translation>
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
    <name>RRSpectrumWidget</name>
    <message>
        <source>Spectrum</source>
        <translation>Spectrum</translation>
    </message>
    <message>
        <source>Use Smoothing</source>
        <translation>Use Smoothing</translation>
    </message>
    <message>
        <source>Недостаточно данных</source>
        <translation>Not enough data</translation>
    </message>
</context>
<context>
    <name>RRStatTable</name>
    <message>
        <source>Показатели</source>
        <translation>Stats</translation>
    </message>
</context>
<context>
    <name>RecordsMenu</name>
    <message>
        <source>Показать в проводнике</source>
        <translation>Show in explorer</translation>
    </message>
    <message>
        <source>Добавить запись</source>
        <translation>Add record</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Добавить отрезок</source>
        <translation>Add segment</translation>
    </message>
    <message>
        <source>Удалить отрезок</source>
        <translation>Remove segment</translation>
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
    <name>RenameAction</name>
    <message>
        <source>Переименовать</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>These files or folders could not be renamed:</source>
        <translation>These files or folders could not be renamed:</translation>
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
    <name>ZipArchive</name>
    <message>
        <source>%1 exists already.</source>
        <translation>%1 exists already.</translation>
    </message>
    <message>
        <source>%1 exists and is not a folder.</source>
        <translation>%1 exists and is not a folder.</translation>
    </message>
    <message>
        <source>%1 is a folder.</source>
        <translation>%1 is a folder.</translation>
    </message>
    <message>
        <source>%1 is not a folder.</source>
        <translation>%1 is not a folder.</translation>
    </message>
    <message>
        <source>%1 is not a zip archive or is damaged.</source>
        <translation>%1 is not a zip archive or is damaged.</translation>
    </message>
    <message>
        <source>%1 leads outside the target folder.</source>
        <translation>%1 leads outside the target folder.</translation>
    </message>
    <message>
        <source>%1: CRC error, the data is damaged.</source>
        <translation>%1: CRC error, the data is damaged.</translation>
    </message>
    <message>
        <source>%1: the entry is damaged or cut short.</source>
        <translation>%1: the entry is damaged or cut short.</translation>
    </message>
    <message>
        <source>%1: the entry is damaged.</source>
        <translation>%1: the entry is damaged.</translation>
    </message>
    <message>
        <source>%1: the entry is longer than its declared size.</source>
        <translation>%1: the entry is longer than its declared size.</translation>
    </message>
    <message>
        <source>%1: the entry is shorter than its declared size.</source>
        <translation>%1: the entry is shorter than its declared size.</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Cancelled.</translation>
    </message>
    <message>
        <source>Cannot create %1: %2</source>
        <translation>Cannot create %1: %2</translation>
    </message>
    <message>
        <source>Cannot create the archive %1: %2</source>
        <translation>Cannot create the archive %1: %2</translation>
    </message>
    <message>
        <source>Cannot create the folder %1.</source>
        <translation>Cannot create the folder %1.</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>Cannot write the archive %1.</source>
        <translation>Cannot write the archive %1.</translation>
    </message>
    <message>
        <source>The archive %1 holds entries that cannot be extracted safely:</source>
        <translation>The archive %1 holds entries that cannot be extracted safely:</translation>
    </message>
    <message>
        <source>The archive %1 holds no entry %2.</source>
        <translation>The archive %1 holds no entry %2.</translation>
    </message>
    <message>
        <source>The archive needs %1 MB, but only %2 MB are free in %3.</source>
        <translation>The archive needs %1 MB, but only %2 MB are free in %3.</translation>
    </message>
    <message>
        <source>absolute path</source>
        <translation>absolute path</translation>
    </message>
    <message>
        <source>backslash in the name</source>
        <translation>backslash in the name</translation>
    </message>
    <message>
        <source>control characters in the name</source>
        <translation>control characters in the name</translation>
    </message>
    <message>
        <source>drive letter</source>
        <translation>drive letter</translation>
    </message>
    <message>
        <source>duplicate name</source>
        <translation>duplicate name</translation>
    </message>
    <message>
        <source>empty name</source>
        <translation>empty name</translation>
    </message>
    <message>
        <source>empty or "." part in the path</source>
        <translation>empty or "." part in the path</translation>
    </message>
    <message>
        <source>encrypted</source>
        <translation>encrypted</translation>
    </message>
    <message>
        <source>not a file name</source>
        <translation>not a file name</translation>
    </message>
    <message>
        <source>parent folder (..) in the path</source>
        <translation>parent folder (..) in the path</translation>
    </message>
    <message>
        <source>symbolic link</source>
        <translation>symbolic link</translation>
    </message>
    <message>
        <source>the name is used for a file and for a folder</source>
        <translation>the name is used for a file and for a folder</translation>
    </message>
    <message>
        <source>unsupported compression method %1</source>
        <translation>unsupported compression method %1</translation>
    </message>
    <message>
        <source>Cannot write the archive %1: %2</source>
        <translation>Cannot write the archive %1: %2</translation>
    </message>
    <message>
        <source>Cannot read %1: it changed while it was packed.</source>
        <translation>Cannot read %1: it changed while it was packed.</translation>
    </message>
    <message>
        <source>The archive %1 does not read back as it was written: %2</source>
        <translation>The archive %1 does not read back as it was written: %2</translation>
    </message>
    <message>
        <source>it holds %1 of the %2 bytes written.</source>
        <translation>it holds %1 of the %2 bytes written.</translation>
    </message>
    <message>
        <source>it holds more bytes than were written.</source>
        <translation>it holds more bytes than were written.</translation>
    </message>
    <message>
        <source>larger than %1 GB, the largest file that is unpacked</source>
        <translation>larger than %1 GB, the largest file that is unpacked</translation>
    </message>
    <message>
        <source>the bytes of %1 differ from those written.</source>
        <translation>the bytes of %1 differ from those written.</translation>
    </message>
    <message>
        <source>the directory of the archive</source>
        <translation>the directory of the archive</translation>
    </message>
    <message>
        <source>%1 is a symbolic link; it is not followed.</source>
        <translation>%1 is a symbolic link; it is not followed.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be opened: %2</source>
        <translation>The folder %1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>Another program moved or replaced the folder %1 meanwhile.</source>
        <translation>Another program moved or replaced the folder %1 meanwhile.</translation>
    </message>
</context>
<context>
    <name>ZipImport</name>
    <message>
        <source>The target folder does not exist.</source>
        <translation>The target folder does not exist.</translation>
    </message>
    <message>
        <source>a folder of this name exists in the target folder</source>
        <translation>a folder of this name exists in the target folder</translation>
    </message>
    <message>
        <source>%1 exists in the target folder and is not a folder</source>
        <translation>%1 exists in the target folder and is not a folder</translation>
    </message>
    <message>
        <source>%1 leads outside the target folder</source>
        <translation>%1 leads outside the target folder</translation>
    </message>
    <message>
        <source>The archive holds entries that cannot be imported.</source>
        <translation>The archive holds entries that cannot be imported.</translation>
    </message>
    <message>
        <source>Cannot write in the folder %1.</source>
        <translation>Cannot write in the folder %1.</translation>
    </message>
    <message>
        <source>Cannot replace %1.</source>
        <translation>Cannot replace %1.</translation>
    </message>
    <message>
        <source>Cannot move %1 into place.</source>
        <translation>Cannot move %1 into place.</translation>
    </message>
    <message>
        <source>These files could not be restored; the replaced ones are kept in %1:</source>
        <translation>These files could not be restored; the replaced ones are kept in %1:</translation>
    </message>
    <message>
        <source>Another program is saving or writing %1; try again when it has finished.</source>
        <translation>Another program is saving or writing %1; try again when it has finished.</translation>
    </message>
    <message>
        <source>%1 is a symbolic link in the target folder; it is not followed</source>
        <translation>%1 is a symbolic link in the target folder; it is not followed</translation>
    </message>
    <message>
        <source>Another program moved or replaced the folder %1 during the import.</source>
        <translation>Another program moved or replaced the folder %1 during the import.</translation>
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
    <name>ECGGraphic</name>
    <message>
        <source>Добавить пик</source>
        <translation>Add peak</translation>
    </message>
    <message>
        <source>Удалить пик</source>
        <translation>Delete peak</translation>
    </message>
    <message>
        <source>Export PDF</source>
        <translation>Export PDF</translation>
    </message>
    <message>
        <source>%1 is a file of the record. Choose another name for the PDF file.</source>
        <translation>%1 is a file of the record. Choose another name for the PDF file.</translation>
    </message>
    <message>
        <source>Writing the PDF file...</source>
        <translation>Writing the PDF file...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>The PDF file could not be written:
%1</source>
        <translation>The PDF file could not be written:
%1</translation>
    </message>
</context>
<context>
    <name>ECGGraphicSettingsButton</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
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
        <source>Finding R peaks...</source>
        <translation>Finding R peaks...</translation>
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
    <message>
        <source>The record or its settings file cannot be read.</source>
        <translation>The record or its settings file cannot be read.</translation>
    </message>
    <message>
        <source>The settings file of the record is damaged and can be read only in part.</source>
        <translation>The settings file of the record is damaged and can be read only in part.</translation>
    </message>
</context>
<context>
    <name>AmbrelStartup</name>
    <message>
        <source>The data folder cannot be locked</source>
        <translation>The data folder cannot be locked</translation>
    </message>
    <message>
        <source>The data folder&#xd;
%1&#xd;
cannot be locked (%2).&#xd;
&#xd;
A second copy of the program started on it will not be noticed: keep only one copy of the program open.</source>
        <translation>The data folder&#xd;
%1&#xd;
cannot be locked (%2).&#xd;
&#xd;
A second copy of the program started on it will not be noticed: keep only one copy of the program open.</translation>
    </message>
    <message>
        <source>Settings not read</source>
        <translation>Settings not read</translation>
    </message>
    <message>
        <source>The settings could not be read from&#xd;
%1&#xd;
&#xd;
%2&#xd;
&#xd;
The program works with the default settings. What stands at that name is left as it is, so settings changed now hold only until the program ends. Once it is removed or renamed, the next change of a setting writes a new settings file.</source>
        <translation>The settings could not be read from&#xd;
%1&#xd;
&#xd;
%2&#xd;
&#xd;
The program works with the default settings. What stands at that name is left as it is, so settings changed now hold only until the program ends. Once it is removed or renamed, the next change of a setting writes a new settings file.</translation>
    </message>
    <message>
        <source>The program is already running</source>
        <translation>The program is already running</translation>
    </message>
    <message>
        <source>Another copy of the program is already working with the data folder&#xd;
%1&#xd;
&#xd;
Only one copy can work with it at a time: use the window that is open, or close it and start the program again.</source>
        <translation>Another copy of the program is already working with the data folder&#xd;
%1&#xd;
&#xd;
Only one copy can work with it at a time: use the window that is open, or close it and start the program again.</translation>
    </message>
    <message>
        <source>Another copy of the program has held the data folder&#xd;
%1&#xd;
for %2 seconds without a window open: it does not answer.&#xd;
&#xd;
End that copy, or wait until it has ended, and start the program again.</source>
        <translation>Another copy of the program has held the data folder&#xd;
%1&#xd;
for %2 seconds without a window open: it does not answer.&#xd;
&#xd;
End that copy, or wait until it has ended, and start the program again.</translation>
    </message>
    <message>
        <source>Waiting for the copy of the program that is being restarted to end.&#xd;
&#xd;
It holds the data folder&#xd;
%1&#xd;
and its window is still open.</source>
        <translation>Waiting for the copy of the program that is being restarted to end.&#xd;
&#xd;
It holds the data folder&#xd;
%1&#xd;
and its window is still open.</translation>
    </message>
    <message>
        <source>Waiting for the copy of the program that is being restarted to end.&#xd;
&#xd;
It holds the data folder&#xd;
%1&#xd;
but has no window open: it is ending, or it does not answer.</source>
        <translation>Waiting for the copy of the program that is being restarted to end.&#xd;
&#xd;
It holds the data folder&#xd;
%1&#xd;
but has no window open: it is ending, or it does not answer.</translation>
    </message>
    <message>
        <source>Waiting for another copy of the program to start or to end.&#xd;
&#xd;
It holds the data folder&#xd;
%1&#xd;
but has no window open: it is still starting or already ending, or it does not answer.</source>
        <translation>Waiting for another copy of the program to start or to end.&#xd;
&#xd;
It holds the data folder&#xd;
%1&#xd;
but has no window open: it is still starting or already ending, or it does not answer.</translation>
    </message>
    <message>
        <source>Waiting for the other copy of the program</source>
        <translation>Waiting for the other copy of the program</translation>
    </message>
    <message>
        <source>Stop waiting</source>
        <translation>Stop waiting</translation>
    </message>
</context>
<context>
    <name>RizevuCore</name>
    <message>
        <source>The recording was not started: another program is recording into the record file %1</source>
        <translation>The recording was not started: another program is recording into the record file %1</translation>
    </message>
    <message>
        <source>The recording was stopped: the record file was removed or moved by another program: %1</source>
        <translation>The recording was stopped: the record file was removed or moved by another program: %1</translation>
    </message>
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
    <message>
        <source>The recording was stopped because its device was stopped. The record holds everything recorded up to then: %1</source>
        <translation>The recording was stopped because its device was stopped. The record holds everything recorded up to then: %1</translation>
    </message>
    <message>
        <source>The recording was stopped because another device was started. The record holds everything recorded up to then: %1</source>
        <translation>The recording was stopped because another device was started. The record holds everything recorded up to then: %1</translation>
    </message>
    <message>
        <source>The recording was stopped because the settings of its device were changed. The record holds everything recorded up to then: %1</source>
        <translation>The recording was stopped because the settings of its device were changed. The record holds everything recorded up to then: %1</translation>
    </message>
    <message>
        <source>The recording was stopped because the device now delivers %1 channels at %2 Hz, and the record holds %3 channels at %4 Hz. The record holds everything recorded up to then: %5</source>
        <translation>The recording was stopped because the device now delivers %1 channels at %2 Hz, and the record holds %3 channels at %4 Hz. The record holds everything recorded up to then: %5</translation>
    </message>
    <message>
        <source>A file of the record cannot be written (%1): %2</source>
        <translation>A file of the record cannot be written (%1): %2</translation>
    </message>
    <message>
        <source>A file of the record was removed, moved or replaced by another program; nothing more is written to it: %1</source>
        <translation>A file of the record was removed, moved or replaced by another program; nothing more is written to it: %1</translation>
    </message>
</context>
<context>
    <name>RecordOwnFile</name>
    <message>
        <source>another file stands at its name</source>
        <translation>another file stands at its name</translation>
    </message>
    <message>
        <source>its folder was replaced as the file was made</source>
        <translation>its folder was replaced as the file was made</translation>
    </message>
    <message>
        <source>the file is not open</source>
        <translation>the file is not open</translation>
    </message>
</context>
<context>
    <name>Generic</name>
    <message>
        <source>Annotations</source>
        <translation>Annotations</translation>
    </message>
    <message>
        <source>Available during record only</source>
        <translation>Available during record only</translation>
    </message>
    <message>
        <source>Battery</source>
        <translation>Battery</translation>
    </message>
    <message>
        <source>Collecting data, please wait</source>
        <translation>Collecting data, please wait</translation>
    </message>
    <message>
        <source>Continue visual data</source>
        <translation>Continue visual data</translation>
    </message>
    <message>
        <source>Export data</source>
        <translation>Export data</translation>
    </message>
    <message>
        <source>Make all channels visible</source>
        <translation>Make all channels visible</translation>
    </message>
    <message>
        <source>Pause visual data</source>
        <translation>Pause visual data</translation>
    </message>
    <message>
        <source>Select exclusive</source>
        <translation>Select exclusive</translation>
    </message>
    <message>
        <source>Select visible channels</source>
        <translation>Select visible channels</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Toggle channel visibility</source>
        <translation>Toggle channel visibility</translation>
    </message>
</context>
<context>
    <name>GeneratorType</name>
    <message>
        <source>Sine</source>
        <translation>Sine</translation>
    </message>
    <message>
        <source>Saw</source>
        <translation>Saw</translation>
    </message>
    <message>
        <source>Random</source>
        <translation>Noise</translation>
    </message>
    <message>
        <source>Meander</source>
        <translation>Meander</translation>
    </message>
    <message>
        <source>DoubleSine</source>
        <translation>Double sine</translation>
    </message>
    <message>
        <source>ModulatedSine</source>
        <translation>Modulated sine</translation>
    </message>
    <message>
        <source>ECG</source>
        <translation>ECG</translation>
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
    <name>MontageListEditor</name>
    <message>
        <source>New empty montage</source>
        <translation>New empty montage</translation>
    </message>
    <message>
        <source>Clone current montage</source>
        <translation>Clone current montage</translation>
    </message>
    <message>
        <source>Remove current montage</source>
        <translation>Remove current montage</translation>
    </message>
    <message>
        <source>Save montage</source>
        <translation>Save montage</translation>
    </message>
    <message>
        <source>Montage removal</source>
        <translation>Montage removal</translation>
    </message>
    <message>
        <source>Remove montage</source>
        <translation>Remove montage</translation>
    </message>
    <message>
        <source>The montage file
%1
exists already. Replace it with the montage &quot;%2&quot;?</source>
        <translation>The montage file
%1
exists already. Replace it with the montage &quot;%2&quot;?</translation>
    </message>
    <message>
        <source>The montage could not be saved:
%1

%2</source>
        <translation>The montage could not be saved:
%1

%2</translation>
    </message>
</context>
<context>
    <name>Generic</name>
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
    <message>
        <source>ChannelIndex</source>
        <translation>ECG channel</translation>
    </message>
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
        <source>AllowCustomMontage</source>
        <translation>Allow custom montages</translation>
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
<context>
    <name>CopyAction</name>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Copy record</source>
        <translation>Copy record</translation>
    </message>
    <message>
        <source>These files could not be copied:</source>
        <translation>These files could not be copied:</translation>
    </message>
</context>
<context>
    <name>CreateFolderAction</name>
    <message>
        <source>Создать папку</source>
        <translation>Create folder</translation>
    </message>
    <message>
        <source>Новая папка</source>
        <translation>New folder</translation>
    </message>
    <message>
        <source>Create folder</source>
        <translation>Create folder</translation>
    </message>
    <message>
        <source>This folder could not be created:</source>
        <translation>This folder could not be created:</translation>
    </message>
</context>
<context>
    <name>CutAction</name>
    <message>
        <source>Вырезать</source>
        <translation>Cut</translation>
    </message>
</context>
<context>
    <name>ExportToZipAction</name>
    <message>
        <source>Экспорт выбранных в .zip</source>
        <translation>Export selected files to .zip</translation>
    </message>
    <message>
        <source>Отметьте файлы для экспорта!</source>
        <translation>Select the files for export!</translation>
    </message>
    <message>
        <source>Нет выбранных файлов!</source>
        <translation>No files selected!</translation>
    </message>
    <message>
        <source>Экспорт в .ZIP</source>
        <translation>Export to .zip</translation>
    </message>
    <message>
        <source>Архив</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>These records could not be found:</source>
        <translation>These records could not be found:</translation>
    </message>
    <message>
        <source>The archive cannot replace a file of an exported record:</source>
        <translation>The archive cannot replace a file of an exported record:</translation>
    </message>
    <message>
        <source>Writing the archive…</source>
        <translation>Writing the archive…</translation>
    </message>
    <message>
        <source>The archive could not be written:</source>
        <translation>The archive could not be written:</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is being recorded. It can be exported once the recording has stopped.</source>
        <translation>&quot;%1&quot; is being recorded. It can be exported once the recording has stopped.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is being recorded and is left out of the archive.</source>
        <translation>&quot;%1&quot; is being recorded and is left out of the archive.</translation>
    </message>
</context>
<context>
    <name>FilenameDialog</name>
    <message>
        <source>Ок</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Задайте непустое имя папки</source>
        <translation>Please specify a non-empty folder name</translation>
    </message>
    <message>
        <source>Название папки не может быть пустым</source>
        <translation>Folder name cannot be empty</translation>
    </message>
    <message>
        <source>The name must not begin with "." and must not begin or end with a space</source>
        <translation>The name must not begin with "." and must not begin or end with a space</translation>
    </message>
    <message>
        <source>Invalid name</source>
        <translation>Invalid name</translation>
    </message>
    <message>
        <source>Задайте уникальное имя для папки</source>
        <translation>Please specify a unique folder name</translation>
    </message>
    <message>
        <source>Папка с таким именем уже существует</source>
        <translation>A folder with this name already exists</translation>
    </message>
</context>
<context>
    <name>GraphicMenu</name>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Номер отсчёта</source>
        <translation>Sample number</translation>
    </message>
    <message>
        <source>Величины сигналов</source>
        <translation>Signal values</translation>
    </message>
    <message>
        <source>Величина сигнала</source>
        <translation>Signal value</translation>
    </message>
    <message>
        <source>mkV</source>
        <translation>μV</translation>
    </message>
    <message>
        <source>Подвинуть этот R-пик</source>
        <translation>Move this R peak</translation>
    </message>
    <message>
        <source>Тактильно (нажмите на график правой кнопкой ещё раз)</source>
        <translation>By touch (right-click the graph once more)</translation>
    </message>
    <message>
        <source>Вправо на 1 мс</source>
        <translation>Right by 1 ms</translation>
    </message>
    <message>
        <source>Вправо на 5 мс</source>
        <translation>Right by 5 ms</translation>
    </message>
    <message>
        <source>Вправо на 10 мс</source>
        <translation>Right by 10 ms</translation>
    </message>
    <message>
        <source>Влево на 1 мс</source>
        <translation>Left by 1 ms</translation>
    </message>
    <message>
        <source>Влево на 5 мс</source>
        <translation>Left by 5 ms</translation>
    </message>
    <message>
        <source>Влево на 10 мс</source>
        <translation>Left by 10 ms</translation>
    </message>
    <message>
        <source>Удалить этот R-пик</source>
        <translation>Delete this R peak</translation>
    </message>
    <message>
        <source>Добавить новый R-пик</source>
        <translation>Add a new R peak</translation>
    </message>
    <message>
        <source>или левой кнопкой мыши + ALT на клавиатуре</source>
        <translation>or the left mouse button + ALT on the keyboard</translation>
    </message>
</context>
<context>
    <name>PageAmbrelViewRecord</name>
    <message>
        <source>The record was closed meanwhile; nothing was written.</source>
        <translation>The record was closed meanwhile; nothing was written.</translation>
    </message>
    <message>
        <source>The record has no unsaved signal changes.</source>
        <translation>The record has no unsaved signal changes.</translation>
    </message>
    <message>
        <source>Export to TDF</source>
        <translation>Export to TDF</translation>
    </message>
    <message>
        <source>RR intervals to Excel</source>
        <translation>Statistics to spreadsheet file</translation>
    </message>
    <message>
        <source>Signal to PDF</source>
        <translation>Signal to PDF</translation>
    </message>
    <message>
        <source>Отчёт в PDF</source>
        <translation>Report to PDF</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Пересчитать</source>
        <translation>Recalculate</translation>
    </message>
    <message>
        <source>Save changes</source>
        <translation>Save changes</translation>
    </message>
    <message>
        <source>Пересчёт</source>
        <translation>Recalculation</translation>
    </message>
    <message>
        <source>Рассматриваемые RR-интервалы с</source>
        <translation>RR intervals considered from</translation>
    </message>
    <message>
        <source>Recalc</source>
        <translation>Recalc</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>ch</source>
        <translation>ch</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>Sampling rate</source>
        <translation>Sampling rate</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>second(s)</source>
        <translation>second(s)</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>Filters</translation>
    </message>
    <message>
        <source>File does not exist</source>
        <translation>File does not exist</translation>
    </message>
    <message>
        <source>File could not be open</source>
        <translation>File could not be open</translation>
    </message>
    <message>
        <source>EDF/BDF file</source>
        <translation>EDF/BDF file</translation>
    </message>
    <message>
        <source>Text Data File</source>
        <translation>Text Data File</translation>
    </message>
    <message>
        <source>Open EDF or BDF file</source>
        <translation>Open EDF or BDF file</translation>
    </message>
    <message>
        <source>Внимание!</source>
        <translation>Attention!</translation>
    </message>
    <message>
        <source>Этот файл будет сконвертирован в EDF.&#xd;
Продолжить?</source>
        <translation>This file will be converted to EDF.&#xd;
Continue?</translation>
    </message>
    <message>
        <source>Conversion error for file:</source>
        <translation>Conversion error for file:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Copy this file to the records directory?</source>
        <translation>Copy this file to the records directory?</translation>
    </message>
    <message>
        <source>Otherwise it will be viewed just this time</source>
        <translation>Otherwise it will be viewed just this time</translation>
    </message>
    <message>
        <source>The file could not be copied to:</source>
        <translation>The file could not be copied to:</translation>
    </message>
    <message>
        <source>Все пики, расставленные вручную, будут потеряны.&#xd;
Продолжить?</source>
        <translation>All manually placed peaks will be lost.&#xd;
Continue?</translation>
    </message>
    <message>
        <source>Text Data Format (TDF)</source>
        <translation>Text Data Format (TDF)</translation>
    </message>
    <message>
        <source>Error converting EDF to TDF</source>
        <translation>Error converting EDF to TDF</translation>
    </message>
    <message>
        <source>The written file is incomplete.</source>
        <translation>The written file is incomplete.</translation>
    </message>
    <message>
        <source>Export PDF</source>
        <translation>Export PDF</translation>
    </message>
    <message>
        <source>%1 is a file of the record. Choose another name.</source>
        <translation>%1 is a file of the record. Choose another name.</translation>
    </message>
    <message>
        <source>The PDF file could not be written:
%1</source>
        <translation>The PDF file could not be written:
%1</translation>
    </message>
    <message>
        <source>Сохранение изменений</source>
        <translation>Saving changes</translation>
    </message>
    <message>
        <source>Нажмите 'Сохранить', чтобы внести изменения в открытый файл
(все данные этого файла будут безвозвратно перезаписаны)

Нажмите 'Сохранить как' для выбора нового имени файла</source>
        <translation>Press 'Save' to write the changes into the open file
(all data of this file will be overwritten for good)

Press 'Save as' to choose a new file name</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>EDF Files (*.edf *.bdf)</source>
        <translation>EDF Files (*.edf *.bdf)</translation>
    </message>
    <message>
        <source>Ошибка сохранения</source>
        <translation>Save error</translation>
    </message>
    <message>
        <source>The filters could not be applied: the filtered copy of the record could not be written in the folder:
%1
%2

The record is shown unfiltered.</source>
        <translation>The filters could not be applied: the filtered copy of the record could not be written in the folder:
%1
%2

The record is shown unfiltered.</translation>
    </message>
    <message>
        <source>The segments of the record were not changed:
%1

%2</source>
        <translation>The segments of the record were not changed:
%1

%2</translation>
    </message>
    <message>
        <source>Segments</source>
        <translation>Segments</translation>
    </message>
    <message>
        <source>Being recorded: shown as recorded when it was opened, read-only. Its R peaks are found once the recording has stopped.</source>
        <translation>Being recorded: shown as recorded when it was opened, read-only. Its R peaks are found once the recording has stopped.</translation>
    </message>
    <message>
        <source>The settings file of the record was changed by another program after it was read here; nothing was saved. Open the record again to save its changes.</source>
        <translation>The settings file of the record was changed by another program after it was read here; nothing was saved. Open the record again to save its changes.</translation>
    </message>
    <message>
        <source>The record was saved. Its settings file was changed by another program meanwhile and is kept as that program wrote it:
%1</source>
        <translation>The record was saved. Its settings file was changed by another program meanwhile and is kept as that program wrote it:
%1</translation>
    </message>
</context>
<context>
    <name>OverallTable</name>
    <message>
        <source>Mean (average)</source>
        <translation>Mean (average)</translation>
    </message>
    <message>
        <source>Dispersion</source>
        <translation>Dispersion</translation>
    </message>
    <message>
        <source>Standard deviation</source>
        <translation>Standard deviation</translation>
    </message>
</context>
<context>
    <name>RRIntervalExport</name>
    <message>
        <source>Exporting the statistics...</source>
        <translation>Exporting the statistics...</translation>
    </message>
    <message>
        <source>Save RR-intervals</source>
        <translation>Save RR-intervals</translation>
    </message>
    <message>
        <source>Spreadsheet</source>
        <translation>Spreadsheet</translation>
    </message>
    <message>
        <source>CSV</source>
        <translation>CSV</translation>
    </message>
    <message>
        <source>%1 is a file of the record %2. Choose another name for the export.</source>
        <translation>%1 is a file of the record %2. Choose another name for the export.</translation>
    </message>
    <message>
        <source>Export error</source>
        <translation>Export error</translation>
    </message>
    <message>
        <source>No valid experiment</source>
        <translation>No record can be read</translation>
    </message>
    <message>
        <source>File does not exist</source>
        <translation>File does not exist</translation>
    </message>
    <message>
        <source>Something wrong with</source>
        <translation>Cannot read the record</translation>
    </message>
    <message>
        <source>Cannot save file</source>
        <translation>Cannot save file</translation>
    </message>
</context>
<context>
    <name>StagedPdf</name>
    <message>
        <source>The PDF document could not be finished.</source>
        <translation>The PDF document could not be finished.</translation>
    </message>
    <message>
        <source>The PDF file holds %1 of the %2 bytes written.</source>
        <translation>The PDF file holds %1 of the %2 bytes written.</translation>
    </message>
    <message>
        <source>The file is no PDF document.</source>
        <translation>The file is no PDF document.</translation>
    </message>
    <message>
        <source>The PDF document is incomplete.</source>
        <translation>The PDF document is incomplete.</translation>
    </message>
</context>
<context>
    <name>XlsxDocument</name>
    <message>
        <source>No file name was given.</source>
        <translation>No file name was given.</translation>
    </message>
    <message>
        <source>The folder %1 does not exist.</source>
        <translation>The folder %1 does not exist.</translation>
    </message>
    <message>
        <source>The workbook could not be begun.</source>
        <translation>The workbook could not be begun.</translation>
    </message>
    <message>
        <source>The workbook could not be written.</source>
        <translation>The workbook could not be written.</translation>
    </message>
    <message>
        <source>The written file is no complete workbook.</source>
        <translation>The written file is no complete workbook.</translation>
    </message>
    <message>
        <source>The part %1 of the written workbook is incomplete.</source>
        <translation>The part %1 of the written workbook is incomplete.</translation>
    </message>
</context>
<context>
    <name>RecordInProgress</name>
    <message>
        <source>&quot;%1&quot; is being recorded by another program. Until the recording has stopped, its files and the folders that hold them cannot be changed.</source>
        <translation>&quot;%1&quot; is being recorded by another program. Until the recording has stopped, its files and the folders that hold them cannot be changed.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is being recorded. Until the recording has stopped, its files and the folders that hold them cannot be changed.</source>
        <translation>&quot;%1&quot; is being recorded. Until the recording has stopped, its files and the folders that hold them cannot be changed.</translation>
    </message>
</context>
<context>
    <name>PostProcessingSettings</name>
    <message>
        <source>HPF %1 Hz, LPF %2 Hz, BSF %3 Hz, scale %4</source>
        <translation>HPF %1 Hz, LPF %2 Hz, BSF %3 Hz, scale %4</translation>
    </message>
    <message>
        <source>The record %1 was changed by another program after a save of its filters was cut short: its data are neither those from before the save nor the saved ones. It opens with the filters of the saved record. Set the filters again as its data need them:

Before the save (filters still to apply): %2
Saved (filters in the data): %3</source>
        <translation>The record %1 was changed by another program after a save of its filters was cut short: its data are neither those from before the save nor the saved ones. It opens with the filters of the saved record. Set the filters again as its data need them:

Before the save (filters still to apply): %2
Saved (filters in the data): %3</translation>
    </message>
</context>
<context>
    <name>BackgroundWork</name>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Stopping after this one...</source>
        <translation>Stopping after this one...</translation>
    </message>
    <message numerus="yes">
        <source>%n more after this one</source>
        <translation>
            <numerusform>%n more after this one</numerusform>
            <numerusform>%n more after this one</numerusform>
        </translation>
    </message>
</context>
</TS>
