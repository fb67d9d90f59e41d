<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Generic</name>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>Filter...</source>
        <translation>Filter...</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>uV</source>
        <translation>uV</translation>
    </message>
    <message>
        <source>mV</source>
        <translation>mV</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>HannWindowSize</source>
        <translation>Hann window</translation>
    </message>
    <message>
        <source>CalcType</source>
        <translation>Data type</translation>
    </message>
</context>
<context>
    <name>ColorThemeEnum</name>
    <message>
        <source>Light</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System defined</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dark</translation>
    </message>
</context>
<context>
    <name>Filesize</name>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>TB</source>
        <translation>TB</translation>
    </message>
</context>
<context>
    <name>KeyValueTableWidget</name>
    <message>
        <source>Key/Name</source>
        <translation>Key/Name</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Value</translation>
    </message>
</context>
<context>
    <name>KeyValueWidget</name>
    <message>
        <source>Ключ</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Значение</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Новый</source>
        <translation>New</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
</context>
<context>
    <name>MultilineKeyValueTable</name>
    <message>
        <source>Key</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Key already exists!</source>
        <translation>Key already exists!</translation>
    </message>
    <message>
        <source>Define different key!</source>
        <translation>Define different key!</translation>
    </message>
</context>
<context>
    <name>QTableWidgetWithCopyPaste</name>
    <message>
        <source>Invalid clipboard data, unable to perform paste operation.</source>
        <translation>Invalid clipboard data, unable to perform paste operation.</translation>
    </message>
    <message>
        <source>Invalid clipboard data, incorrect number of columns.</source>
        <translation>Invalid clipboard data, incorrect number of columns.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>SpecialPropertyView</name>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Любой файл</source>
        <translation>Any file</translation>
    </message>
</context>
<context>
    <name>SpectrumAnalisysSettings</name>
    <message>
        <source>Introduction</source>
        <translation>&lt;h3&gt;Signal spectrum parameters calculations&lt;/h3&gt;</translation>
    </message>
</context>
<context>
    <name>SpectrumAnalysisWidget</name>
    <message>
        <source>SpectrumTable</source>
        <translation>Spectrum table</translation>
    </message>
    <message>
        <source>Amplitude</source>
        <translation>Amplitude</translation>
    </message>
    <message>
        <source>from</source>
        <translation>from</translation>
    </message>
    <message>
        <source>to</source>
        <translation>to</translation>
    </message>
    <message>
        <source>Расшифровка и математика</source>
        <translation>Explanation and math</translation>
    </message>
    <message>
        <source>Гц</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>c</source>
        <translation>s</translation>
    </message>
    <message>
        <source>частота дискретизации</source>
        <translation>sampling rate</translation>
    </message>
    <message>
        <source>выбранное время</source>
        <translation>selected time</translation>
    </message>
    <message>
        <source>отсчётов данных</source>
        <translation>data samples</translation>
    </message>
    <message>
        <source>отсчётов данных для Фурье преобразований (степень двойки)</source>
        <translation>data samples for the Fourier transform (a power of two)</translation>
    </message>
    <message>
        <source>размер спектра (количество столбцов)</source>
        <translation>spectrum size (number of bars)</translation>
    </message>
    <message>
        <source>дискрет спектра (величина x одного столбца)</source>
        <translation>spectrum step (x size of one bar)</translation>
    </message>
</context>
<context>
    <name>SpectrumCalcVar</name>
    <message>
        <source>PowerIndex</source>
        <translation>Power index, %</translation>
    </message>
    <message>
        <source>PowerIndexDescription</source>
        <translation>&lt;i&gt;Relative power index&lt;/i&gt;
The ratio of the area under the corresponding sections of the spectrogram to the total area of the entire spectrogram, multiplied by 100%</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>Power, μV²/Hz</translation>
    </message>
    <message>
        <source>PowerDescription</source>
        <translation>The area under the corresponding sections of the spectrogram (squared) in the frequency range of the rhythm divided by the step of the spectrogram (relative to the frequencies)</translation>
    </message>
    <message>
        <source>PowerSum</source>
        <translation>Power sum, μV²</translation>
    </message>
    <message>
        <source>PowerSumDescription</source>
        <translation>&lt;i&gt;Total power or absolute power value&lt;/i&gt;
The area under the corresponding sections of the spectrogram (squared) in the frequency range of the rhythm</translation>
    </message>
    <message>
        <source>Sum</source>
        <translation>Sum, μV</translation>
    </message>
    <message>
        <source>SumDescription</source>
        <translation>Sum of all spectrum values of rhythm's frequency range</translation>
    </message>
    <message>
        <source>Percentage</source>
        <translation>Percentage, %</translation>
    </message>
    <message>
        <source>PercentageDescription</source>
        <translation>The sum of the spectrogram samples for the frequency range of the rhythm, divided by the sum of all the spectrogram samples and multiplied by 100%</translation>
    </message>
    <message>
        <source>Integral</source>
        <translation>Intergal value, μV*Hz</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Max value, μV</translation>
    </message>
    <message>
        <source>MaximumDescription</source>
        <translation>The highest amplitude of the spectrum in the frequency range of the rhythm</translation>
    </message>
    <message>
        <source>Dominant</source>
        <translation>Dominant frequency, Hz</translation>
    </message>
    <message>
        <source>DominantDescription</source>
        <translation>The frequency value with the largest amplitude of the spectrum in the frequency range of the rhythm</translation>
    </message>
    <message>
        <source>DominantCoarse</source>
        <translation>Sm. dominant frequency, Hz</translation>
    </message>
    <message>
        <source>WeightedAverage</source>
        <translation>Weighted average frequency, Hz</translation>
    </message>
</context>
<context>
    <name>SettingsWithLanguage</name>
    <message>
        <source>Language will be changed on program restart</source>
        <translation>Language will be changed on program restart</translation>
    </message>
</context>
<context>
    <name>BasePropertyView</name>
    <message>
        <source>Set default to</source>
        <translation>Set default to</translation>
    </message>
</context>
<context>
    <name>EDFDataProvider</name>
    <message>
        <source>Filtering the record...</source>
        <translation>Filtering the record...</translation>
    </message>
    <message>
        <source>The record has no filtered copy to save.</source>
        <translation>The record has no filtered copy to save.</translation>
    </message>
    <message>
        <source>The file exists already.</source>
        <translation>The file exists already.</translation>
    </message>
    <message>
        <source>The file was not written in full.</source>
        <translation>The file was not written in full.</translation>
    </message>
    <message>
        <source>The record cannot be filtered.</source>
        <translation>The record cannot be filtered.</translation>
    </message>
    <message>
        <source>The file does not read back whole.</source>
        <translation>The file does not read back whole.</translation>
    </message>
    <message>
        <source>%1 belongs to another user, and its folder lets only a file's owner replace it.</source>
        <translation>%1 belongs to another user, and its folder lets only a file's owner replace it.</translation>
    </message>
    <message>
        <source>The record was replaced by another program after it was opened here; open it again to save its changes.</source>
        <translation>The record was replaced by another program after it was opened here; open it again to save its changes.</translation>
    </message>
    <message>
        <source>The settings file of the record was changed by another program after it was read here; open the record again to save its changes.</source>
        <translation>The settings file of the record was changed by another program after it was read here; open the record again to save its changes.</translation>
    </message>
    <message>
        <source>Another program is saving this record; try again when it has finished.</source>
        <translation>Another program is saving this record; try again when it has finished.</translation>
    </message>
    <message>
        <source>The file cannot be read whole.</source>
        <translation>The file cannot be read whole.</translation>
    </message>
</context>
<context>
    <name>FileReport</name>
    <message>
        <source>File not saved</source>
        <translation>File not saved</translation>
    </message>
    <message>
        <source>The file could not be written:
%1

%2

The changes are kept by the program, which writes the file again at the next change.</source>
        <translation>The file could not be written:
%1

%2

The changes are kept by the program, which writes the file again at the next change.</translation>
    </message>
    <message>
        <source>Damaged file</source>
        <translation>Damaged file</translation>
    </message>
    <message>
        <source>The file could not be read in full:
%1

Only the values before the damaged place were read; the others have their defaults. The file as it was is kept as:
%2</source>
        <translation>The file could not be read in full:
%1

Only the values before the damaged place were read; the others have their defaults. The file as it was is kept as:
%2</translation>
    </message>
    <message>
        <source>File owner</source>
        <translation>File owner</translation>
    </message>
    <message>
        <source>The file belonged to %1 and was replaced here:
%2

It belongs to %3 now; %1 keeps the rights they had through its access control list.</source>
        <translation>The file belonged to %1 and was replaced here:
%2

It belongs to %3 now; %1 keeps the rights they had through its access control list.</translation>
    </message>
</context>
<context>
    <name>KRSettings</name>
    <message>
        <source>The file could not be written.</source>
        <translation>The file could not be written.</translation>
    </message>
    <message>
        <source>The file could not be read in full, and a copy of it could not be kept: %1</source>
        <translation>The file could not be read in full, and a copy of it could not be kept: %1</translation>
    </message>
    <message>
        <source>The file %1 was changed by another program after it was read here; this change is not written. Open it again to go on.</source>
        <translation>The file %1 was changed by another program after it was read here; this change is not written. Open it again to go on.</translation>
    </message>
    <message>
        <source>%1 was changed or replaced by another program after it was read here; this change is not written. Open it again to go on.</source>
        <translation>%1 was changed or replaced by another program after it was read here; this change is not written. Open it again to go on.</translation>
    </message>
    <message>
        <source>The file %1 was not read, so it is not written over: %2</source>
        <translation>The file %1 was not read, so it is not written over: %2</translation>
    </message>
</context>
<context>
    <name>UserDialogs</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 already exists.
Do you want to replace it?</translation>
    </message>
</context>
<context>
    <name>EDFReader</name>
    <message numerus="yes">
        <source>%1 byte(s)</source>
        <translation>
            <numerusform>%1 byte</numerusform>
            <numerusform>%1 bytes</numerusform>
        </translation>
    </message>
</context>
</TS>
