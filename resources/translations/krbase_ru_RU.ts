<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Generic</name>
    <message>
        <source>Yes</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Другое</translation>
    </message>
    <message>
        <source>Filter...</source>
        <translation>Фильтр...</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Гц</translation>
    </message>
    <message>
        <source>uV</source>
        <translation>мкВ</translation>
    </message>
    <message>
        <source>mV</source>
        <translation>мВ</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>HannWindowSize</source>
        <translation>Окно Ханна</translation>
    </message>
    <message>
        <source>CalcType</source>
        <translation>Тип данных</translation>
    </message>
</context>
<context>
    <name>ColorThemeEnum</name>
    <message>
        <source>Light</source>
        <translation>Светлая</translation>
    </message>
    <message>
        <source>System</source>
        <translation>По выбору системы</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Тёмная</translation>
    </message>
</context>
<context>
    <name>Filesize</name>
    <message>
        <source>B</source>
        <translation>Б</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>Кб</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>Мб</translation>
    </message>
    <message>
        <source>GB</source>
        <translation>Гб</translation>
    </message>
    <message>
        <source>TB</source>
        <translation>Тб</translation>
    </message>
</context>
<context>
    <name>FileUtilities</name>
    <message>
        <source>%1 belongs to %2, who could no longer use it once it is written here: %3</source>
        <translation>%1 принадлежит пользователю %2, который не сможет с ним работать, если файл будет записан здесь: %3</translation>
    </message>
    <message>
        <source>%1 does not hold what was written: another program replaced the temporary file as it took the file&apos;s place.</source>
        <translation>%1 не содержит записанного: другая программа подменила временный файл, когда он занимал место файла.</translation>
    </message>
    <message>
        <source>%1 is a device, not a file; it is not read.</source>
        <translation>%1 — устройство, а не файл; программа его не читает.</translation>
    </message>
    <message>
        <source>%1 is a device, not a file; it is not written.</source>
        <translation>%1 — устройство, а не файл; программа в него не пишет.</translation>
    </message>
    <message>
        <source>%1 is a file, not a folder.</source>
        <translation>%1 — файл, а не папка.</translation>
    </message>
    <message>
        <source>%1 is a folder, not a file; it is not read.</source>
        <translation>%1 — папка, а не файл; программа её не читает.</translation>
    </message>
    <message>
        <source>%1 is a folder, not a file; it is not written.</source>
        <translation>%1 — папка, а не файл; программа в неё не пишет.</translation>
    </message>
    <message>
        <source>%1 is a folder.</source>
        <translation>%1 — папка.</translation>
    </message>
    <message>
        <source>%1 is a pipe, not a file; it is not read.</source>
        <translation>%1 — канал, а не файл; программа его не читает.</translation>
    </message>
    <message>
        <source>%1 is a pipe, not a file; it is not written.</source>
        <translation>%1 — канал, а не файл; программа в него не пишет.</translation>
    </message>
    <message>
        <source>%1 is a socket, not a file; it is not read.</source>
        <translation>%1 — сокет, а не файл; программа его не читает.</translation>
    </message>
    <message>
        <source>%1 is a socket, not a file; it is not written.</source>
        <translation>%1 — сокет, а не файл; программа в него не пишет.</translation>
    </message>
    <message>
        <source>%1 is another user&apos;s link; it is not followed.</source>
        <translation>%1 — ссылка другого пользователя; программа по ней не переходит.</translation>
    </message>
    <message>
        <source>%1 is larger than %2 MiB, far larger than such a file ever is. It is not read.</source>
        <translation>%1 больше %2 МиБ — намного больше, чем бывает такой файл. Программа его не читает.</translation>
    </message>
    <message>
        <source>%1 is no file kept on a disk: the system makes it up as it is read. It is not read.</source>
        <translation>%1 — не файл на диске: система создаёт его содержимое в момент чтения. Программа его не читает.</translation>
    </message>
    <message>
        <source>%1 is no regular file; it is not read.</source>
        <translation>%1 — не обычный файл; программа его не читает.</translation>
    </message>
    <message>
        <source>%1 is no regular file; it is not written.</source>
        <translation>%1 — не обычный файл; программа в него не пишет.</translation>
    </message>
    <message>
        <source>Another program is writing %1; try again when it has finished.</source>
        <translation>Другая программа записывает %1; повторите попытку, когда она закончит.</translation>
    </message>
    <message>
        <source>No file can be created in the folder %1: %2</source>
        <translation>Не удаётся создать файл в папке %1: %2</translation>
    </message>
    <message>
        <source>No file name was given.</source>
        <translation>Не указано имя файла.</translation>
    </message>
    <message>
        <source>The copy %1 cannot be written: %2</source>
        <translation>Не удаётся записать копию %1: %2</translation>
    </message>
    <message>
        <source>The file %1 cannot be read: %2</source>
        <translation>Не удаётся прочитать файл %1: %2</translation>
    </message>
    <message>
        <source>The file %1 cannot be written: %2</source>
        <translation>Не удаётся записать файл %1: %2</translation>
    </message>
    <message>
        <source>The file %1 is read-only.</source>
        <translation>Файл %1 доступен только для чтения.</translation>
    </message>
    <message>
        <source>The file %1 was changed by another program after it was read here.</source>
        <translation>После чтения здесь файл %1 был изменён другой программой.</translation>
    </message>
    <message>
        <source>The file was written already.</source>
        <translation>Файл уже записан.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be opened: %2</source>
        <translation>Не удаётся открыть папку %1: %2</translation>
    </message>
    <message>
        <source>The temporary file %1 was replaced by another program while it was written; %2 is left as it was.</source>
        <translation>Временный файл %1 был подменён другой программой во время записи; %2 оставлен без изменений.</translation>
    </message>
    <message>
        <source>another program holds a lock on the whole file</source>
        <translation>другая программа заблокировала весь файл</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Нет прав доступа</translation>
    </message>
    <message>
        <source>Operation not permitted</source>
        <translation>Нет прав на это действие</translation>
    </message>
    <message>
        <source>No space left on device</source>
        <translation>На диске не осталось места</translation>
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation>Превышена квота на диске</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>Диск доступен только для чтения</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>Нет такого файла или папки</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>Это папка</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>Часть пути не является папкой</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>На пути символическая ссылка, по которой программа не переходит, или ссылки замкнуты в круг</translation>
    </message>
    <message>
        <source>Device or resource busy</source>
        <translation>Занято системой или другой программой</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>Ошибка ввода-вывода: диск не удалось прочитать или записать</translation>
    </message>
    <message>
        <source>File exists</source>
        <translation>Файл или папка с таким именем уже существует</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>Слишком длинное имя файла</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>Файл слишком велик</translation>
    </message>
    <message>
        <source>The file %1 was replaced by another program; it is left as it is.</source>
        <translation>Файл %1 был заменён другой программой; он оставлен как есть.</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
</context>
<context>
    <name>EDFReader</name>
    <message>
        <source>The header does not say how long the file is, as while another program still records it: the %1 it holds now are shown. The file is not changed.</source>
        <translation>Заголовок не указывает длину файла — так бывает, пока другая программа ещё записывает его: показано то, что в нём есть сейчас, — %1. Файл не изменён.</translation>
    </message>
    <message>
        <source>The header counts %1; the file holds %2; the first %1 are shown. The file is not changed.</source>
        <translation>Заголовок указывает %1, в файле — %2; показаны первые %1. Файл не изменён.</translation>
    </message>
    <message>
        <source>The file holds %1 after its %2 of data; they are not shown. The file is not changed.</source>
        <translation>После %2 данных в файле есть ещё %1; они не показаны. Файл не изменён.</translation>
    </message>
    <message numerus="yes">
        <source>%1 byte(s)</source>
        <translation>
            <numerusform>%1 байт</numerusform>
            <numerusform>%1 байта</numerusform>
            <numerusform>%1 байт</numerusform>
        </translation>
    </message>
    <message>
        <source>A copy of the program is still recording this file: the %1 it held when it was opened are shown.</source>
        <translation>Этот файл ещё записывает копия программы: показано записанное к моменту открытия — %1.</translation>
    </message>
    <message>
        <source>This recording was cut short; its %1 are shown. It is finished when no program has it open any more: open it again then.</source>
        <translation>Эта запись была прервана; показаны её %1. Она будет завершена, когда ни одна программа не будет держать её открытой: тогда откройте её снова.</translation>
    </message>
    <message>
        <source>This recording was cut short; its %1 are shown. It is finished when it has not changed for %2 s: open it again in a few seconds.</source>
        <translation>Эта запись была прервана; показаны её %1. Она будет завершена, когда не будет меняться %2 с: откройте её снова через несколько секунд.</translation>
    </message>
    <message>
        <source>This recording was cut short; its %1 are shown. Other programs would not read its annotations, so it is not finished and not changed.</source>
        <translation>Эта запись была прервана; показаны её %1. Другие программы не прочли бы её метки, поэтому запись не завершена и не изменена.</translation>
    </message>
    <message>
        <source>This recording was cut short and changed while it was opened; the %1 read are shown. Open it again to finish it.</source>
        <translation>Эта запись была прервана и изменилась, пока открывалась; показано прочитанное — %1. Откройте её снова, чтобы завершить.</translation>
    </message>
    <message>
        <source>This recording was cut short; its %1 are shown. It could not be finished (%2); the file is not changed.</source>
        <translation>Эта запись была прервана; показаны её %1. Завершить её не удалось (%2); файл не изменён.</translation>
    </message>
    <message>
        <source>%1 h</source>
        <translation>%1 ч</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 мин</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 с</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Гц</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Длительность</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Каналы</translation>
    </message>
    <message>
        <source>Sampling rate</source>
        <translation>Частота дискретизации</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Пациент</translation>
    </message>
    <message>
        <source>Start time</source>
        <translation>Время начала</translation>
    </message>
    <message>
        <source>This file looks like a recording of the program that was cut short; the first %1 of its %2, as many as its header counts, are shown.</source>
        <translation>Этот файл похож на прерванную запись программы; показаны первые %1 из её %2 — столько, сколько указано в заголовке.</translation>
    </message>
    <message>
        <source>This file looks like a recording of the program that was cut short; its %1 are shown.</source>
        <translation>Этот файл похож на прерванную запись программы; показаны её %1.</translation>
    </message>
    <message>
        <source>It is not finished and not changed: its log %1 is missing, and without its log the program cannot tell that it recorded this file. If the log was moved, put it back beside the file under that name and open the record again: the program then finishes it.</source>
        <translation>Запись не завершена и не изменена: её журнал %1 отсутствует, а без журнала программа не может установить, что этот файл записала она. Если журнал переместили, верните его к файлу под этим именем и откройте запись снова: тогда программа её завершит.</translation>
    </message>
    <message>
        <source>It is not finished and not changed: what stands at the name of its log, %1, is not a log the program can read, and without its log the program cannot tell that it recorded this file. Put the recording&apos;s own log there, readable for you, and open the record again: the program then finishes it.</source>
        <translation>Запись не завершена и не изменена: под именем её журнала, %1, находится не журнал, который программа может прочитать, а без журнала программа не может установить, что этот файл записала она. Положите туда собственный журнал записи, доступный вам для чтения, и откройте запись снова: тогда программа её завершит.</translation>
    </message>
    <message>
        <source>It is not finished and not changed: its log %1 notes a start other than the one in the file&apos;s header, so it is the log of another recording, and without its own log the program cannot tell that it recorded this file. If you have this recording&apos;s log, put it in that one&apos;s place and open the record again: the program then finishes it.</source>
        <translation>Запись не завершена и не изменена: её журнал %1 отмечает начало, отличное от указанного в заголовке файла, то есть это журнал другой записи, а без собственного журнала программа не может установить, что этот файл записала она. Если у вас есть журнал этой записи, положите его на место того и откройте запись снова: тогда программа её завершит.</translation>
    </message>
    <message>
        <source>This recording was cut short; its %1 are shown. The file is read-only, so it is not finished and not changed: make it writable for yourself and open it again to finish it.</source>
        <translation>Эта запись была прервана; показаны её %1. Файл доступен только для чтения, поэтому запись не завершена и не изменена: разрешите себе запись в него и откройте его снова, чтобы завершить запись.</translation>
    </message>
</context>
<context>
    <name>EDFConverter</name>
    <message>
        <source>Channel reformat</source>
        <translation>Реформатирование каналов</translation>
    </message>
    <message>
        <source>Crop operation</source>
        <translation>Операция обрезки</translation>
    </message>
    <message>
        <source>EDF from text files</source>
        <translation>EDF из текста</translation>
    </message>
    <message>
        <source>Reading data</source>
        <translation>Чтение данных</translation>
    </message>
    <message>
        <source>Writing data</source>
        <translation>Запись данных</translation>
    </message>
</context>
<context>
    <name>KeyValueTableWidget</name>
    <message>
        <source>Key/Name</source>
        <translation>Ключ/Имя</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Значение</translation>
    </message>
</context>
<context>
    <name>KeyValueWidget</name>
    <message>
        <source>Ключ</source>
        <translation>Ключ</translation>
    </message>
    <message>
        <source>Значение</source>
        <translation>Значение</translation>
    </message>
    <message>
        <source>Новый</source>
        <translation>Новый</translation>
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
        <translation>Ключ</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Значение</translation>
    </message>
    <message>
        <source>Key already exists!</source>
        <translation>Ключ уже существует!</translation>
    </message>
    <message>
        <source>Define different key!</source>
        <translation>Укажите другой ключ!</translation>
    </message>
</context>
<context>
    <name>QTableWidgetWithCopyPaste</name>
    <message>
        <source>Invalid clipboard data, unable to perform paste operation.</source>
        <translation>Неверные данные в буфере обмена, вставка невозможна.</translation>
    </message>
    <message>
        <source>Invalid clipboard data, incorrect number of columns.</source>
        <translation>Неверные данные в буфере обмена: неправильное число столбцов.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
</context>
<context>
    <name>SpecialPropertyView</name>
    <message>
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>Любой файл</source>
        <translation>Любой файл</translation>
    </message>
</context>
<context>
    <name>SpectrumAnalisysSettings</name>
    <message>
        <source>Introduction</source>
        <translation>&lt;h3&gt;Расчёт параметров спектра сигнала&lt;/h3&gt;</translation>
    </message>
</context>
<context>
    <name>SpectrumAnalysisWidget</name>
    <message>
        <source>SpectrumTable</source>
        <translation>Таблица спектра</translation>
    </message>
    <message>
        <source>Amplitude</source>
        <translation>Амплитуда</translation>
    </message>
    <message>
        <source>from</source>
        <translation>с</translation>
    </message>
    <message>
        <source>to</source>
        <translation>по</translation>
    </message>
    <message>
        <source>Расшифровка и математика</source>
        <translation>Расшифровка и математика</translation>
    </message>
    <message>
        <source>Гц</source>
        <translation>Гц</translation>
    </message>
    <message>
        <source>c</source>
        <translation>с</translation>
    </message>
    <message>
        <source>частота дискретизации</source>
        <translation>частота дискретизации</translation>
    </message>
    <message>
        <source>выбранное время</source>
        <translation>выбранное время</translation>
    </message>
    <message>
        <source>отсчётов данных</source>
        <translation>отсчётов данных</translation>
    </message>
    <message>
        <source>отсчётов данных для Фурье преобразований (степень двойки)</source>
        <translation>отсчётов данных для Фурье преобразований (степень двойки)</translation>
    </message>
    <message>
        <source>размер спектра (количество столбцов)</source>
        <translation>размер спектра (количество столбцов)</translation>
    </message>
    <message>
        <source>дискрет спектра (величина x одного столбца)</source>
        <translation>дискрет спектра (величина x одного столбца)</translation>
    </message>
</context>
<context>
    <name>SpectrumCalcVar</name>
    <message>
        <source>PowerIndex</source>
        <translation>Индекс мощности, %</translation>
    </message>
    <message>
        <source>PowerIndexDescription</source>
        <translation>&lt;i&gt;Индекс относительной мощности&lt;/i&gt;
Отношение площади под соответствующими участками спектрограммы к общей площади всей спектрограммы, умноженное на 100%</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>Мощность, мкВ²/Гц</translation>
    </message>
    <message>
        <source>PowerDescription</source>
        <translation>Площадь под соответствующими участками спектрограммы (в квадрате) в частотном диапазоне ритма, делённая на шаг спектрограммы (по частотам)</translation>
    </message>
    <message>
        <source>PowerSum</source>
        <translation>Суммарная мощность, мкВ²</translation>
    </message>
    <message>
        <source>PowerSumDescription</source>
        <translation>&lt;i&gt;Суммарная мощность или абсолютное значение мощности&lt;/i&gt;
Площадь под соответствующими участками спектрограммы (в квадрате) в частотном диапазоне ритма</translation>
    </message>
    <message>
        <source>Sum</source>
        <translation>Сумма, мкВ</translation>
    </message>
    <message>
        <source>SumDescription</source>
        <translation>Сумма всех значений спектра в частотном диапазоне ритма</translation>
    </message>
    <message>
        <source>Percentage</source>
        <translation>Процент, %</translation>
    </message>
    <message>
        <source>PercentageDescription</source>
        <translation>Сумма отсчётов спектрограммы в частотном диапазоне ритма, делённая на сумму всех отсчётов спектрограммы и умноженная на 100%</translation>
    </message>
    <message>
        <source>Integral</source>
        <translation>Интегральное значение, мкВ*Гц</translation>
    </message>
    <message>
        <source>IntegralDescription</source>
        <translation>Площадь участка ритмограммы в частотном диапазоне ритма, делённая на шаг спектрограммы</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Максимальное значение, мкВ</translation>
    </message>
    <message>
        <source>MaximumDescription</source>
        <translation>Наибольшая амплитуда спектра в частотном диапазоне ритма</translation>
    </message>
    <message>
        <source>Dominant</source>
        <translation>Доминирующая частота, Гц</translation>
    </message>
    <message>
        <source>DominantDescription</source>
        <translation>Значение частоты с наибольшей амплитудой спектра в частотном диапазоне ритма</translation>
    </message>
    <message>
        <source>DominantCoarse</source>
        <translation>Сгл. доминирующая частота, Гц</translation>
    </message>
    <message>
        <source>DominantCoarseDescription</source>
        <translation>&lt;i&gt;Сглаженная доминирующая частота&lt;/i&gt;
Частота с наибольшей амплитудой спектра в частотном диапазоне ритма
При шаге спектрограммы меньше 0.05 Гц отсчёты объединяются в массивы одинакового размера, из которых берётся наибольшее значение
Это сглаживает резкие выбросы отдельных частот на длительном отрезке времени</translation>
    </message>
    <message>
        <source>WeightedAverage</source>
        <translation>Средневзвешенная частота, Гц</translation>
    </message>
    <message>
        <source>WeightedAverageDescription</source>
        <translation>Частота каждого столбца умножается на значение этого столбца, и произведения в частотном диапазоне ритма суммируются
Сумма делится на площадь под кривой спектра в этом диапазоне</translation>
    </message>
</context>
<context>
    <name>StartReport</name>
    <message>
        <source>Work cut short</source>
        <translation>Прерванная работа</translation>
    </message>
    <message numerus="yes">
        <source>...and %n more</source>
        <translation>
            <numerusform>...и ещё %n</numerusform>
            <numerusform>...и ещё %n</numerusform>
            <numerusform>...и ещё %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Trash</name>
    <message>
        <source>The trash %1 is not the user&apos;s own; nothing is moved into it.</source>
        <translation>Корзина %1 принадлежит не этому пользователю; в неё ничего не перемещается.</translation>
    </message>
    <message>
        <source>The trash folder %1 cannot be made: %2. Nothing was moved; you need the right to write in %3, or a trash folder made for you there.</source>
        <translation>Не удаётся создать папку корзины %1: %2. Ничего не перемещено: нужно право записи в папку %3 или папка корзины, созданная там для вас.</translation>
    </message>
    <message>
        <source>The trash folder %1 cannot be made: %2. Nothing was moved.</source>
        <translation>Не удаётся создать папку корзины %1: %2. Ничего не перемещено.</translation>
    </message>
    <message>
        <source>it is a link, which is not followed</source>
        <translation>это ссылка, программа по ней не переходит</translation>
    </message>
    <message>
        <source>The trash folder %1 cannot be opened: %2. Nothing was moved; the trash folder must be a folder of yours that you may open.</source>
        <translation>Не удаётся открыть папку корзины %1: %2. Ничего не перемещено: папкой корзины может быть только ваша папка, которую вам разрешено открывать.</translation>
    </message>
</context>
<context>
    <name>UnreadFile</name>
    <message>
        <source>%1 is your file, but its permissions do not let you read it.</source>
        <translation>%1 — ваш файл, но его права доступа не позволяют вам его читать.</translation>
    </message>
    <message>
        <source>%1 belongs to %2, and its permissions do not let you read it.</source>
        <translation>%1 принадлежит пользователю %2, и его права доступа не позволяют вам его читать.</translation>
    </message>
    <message>
        <source>Ask %1, who made the link, to remove it.</source>
        <translation>Попросите пользователя %1, создавшего эту ссылку, удалить её.</translation>
    </message>
    <message>
        <source>Remove the link, or let it lead to a file.</source>
        <translation>Удалите ссылку или направьте её на файл.</translation>
    </message>
    <message>
        <source>Remove it or rename it.</source>
        <translation>Удалите или переименуйте то, что находится под этим именем.</translation>
    </message>
    <message>
        <source>Rename the folder or move it elsewhere.</source>
        <translation>Переименуйте папку или переместите её в другое место.</translation>
    </message>
    <message>
        <source>Make it readable for yourself (for example with chmod u+r): what it holds is kept.</source>
        <translation>Разрешите себе чтение этого файла (например, командой chmod u+r): его содержимое сохранится.</translation>
    </message>
    <message>
        <source>Ask %1, who owns it, to let you read it.</source>
        <translation>Попросите владельца файла, пользователя %1, разрешить вам его чтение.</translation>
    </message>
</context>
<context>
    <name>SettingsWithLanguage</name>
    <message>
        <source>Language will be changed on program restart</source>
        <translation>Язык будет изменён после перезапуска программы</translation>
    </message>
</context>
<context>
    <name>BasePropertyView</name>
    <message>
        <source>Set default to</source>
        <translation>Значение по умолчанию</translation>
    </message>
</context>
<context>
    <name>EDFDataProvider</name>
    <message>
        <source>Filtering the record...</source>
        <translation>Фильтрация записи...</translation>
    </message>
    <message>
        <source>The record has no filtered copy to save.</source>
        <translation>У записи нет отфильтрованной копии для сохранения.</translation>
    </message>
    <message>
        <source>The file exists already.</source>
        <translation>Такой файл уже существует.</translation>
    </message>
    <message>
        <source>The file was not written in full.</source>
        <translation>Файл записан не полностью.</translation>
    </message>
    <message>
        <source>The record cannot be filtered.</source>
        <translation>Запись не может быть отфильтрована.</translation>
    </message>
    <message>
        <source>The file does not read back whole.</source>
        <translation>Файл не читается целиком.</translation>
    </message>
    <message>
        <source>%1 belongs to another user, and its folder lets only a file's owner replace it.</source>
        <translation>%1 принадлежит другому пользователю, а в этой папке заменить файл может только его владелец.</translation>
    </message>
    <message>
        <source>The record was replaced by another program after it was opened here; open it again to save its changes.</source>
        <translation>После открытия здесь запись была заменена другой программой; откройте её снова, чтобы сохранить изменения.</translation>
    </message>
    <message>
        <source>The settings file of the record was changed by another program after it was read here; open the record again to save its changes.</source>
        <translation>После чтения здесь файл настроек записи был изменён другой программой; откройте запись снова, чтобы сохранить изменения.</translation>
    </message>
    <message>
        <source>Another program is saving this record; try again when it has finished.</source>
        <translation>Другая программа сохраняет эту запись; повторите попытку, когда она закончит.</translation>
    </message>
    <message>
        <source>The file cannot be read whole.</source>
        <translation>Файл не удаётся прочитать целиком.</translation>
    </message>
    <message>
        <source>Opening the record...</source>
        <translation>Открытие записи...</translation>
    </message>
</context>
<context>
    <name>FileReport</name>
    <message>
        <source>File not saved</source>
        <translation>Файл не сохранён</translation>
    </message>
    <message>
        <source>The file could not be written:
%1

%2

The changes are kept by the program, which writes the file again at the next change.</source>
        <translation>Не удалось записать файл:
%1

%2

Изменения сохранены в программе и будут записаны в файл при следующем изменении.</translation>
    </message>
    <message>
        <source>Damaged file</source>
        <translation>Повреждённый файл</translation>
    </message>
    <message>
        <source>The file could not be read in full:
%1

Only the values before the damaged place were read; the others have their defaults. The file as it was is kept as:
%2</source>
        <translation>Файл не удалось прочитать полностью:
%1

Прочитаны только значения до повреждённого места, остальные получили значения по умолчанию. Прежний файл сохранён как:
%2</translation>
    </message>
    <message>
        <source>File owner</source>
        <translation>Владелец файла</translation>
    </message>
    <message>
        <source>The file belonged to %1 and was replaced here:
%2

It belongs to %3 now; %1 keeps the rights they had through its access control list.</source>
        <translation>Файл принадлежал пользователю %1 и был заменён здесь:
%2

Теперь он принадлежит пользователю %3; у %1 остаются прежние права через список управления доступом.</translation>
    </message>
    <message>
        <source>The file could not be written:
%1

%2</source>
        <translation>Не удалось записать файл:
%1

%2</translation>
    </message>
    <message>
        <source>The changes are kept by the program, which writes the file again at the next change.</source>
        <translation>Изменения сохранены в программе и будут записаны в файл при следующем изменении.</translation>
    </message>
</context>
<context>
    <name>KRSettings</name>
    <message>
        <source>The file could not be written.</source>
        <translation>Не удалось записать файл.</translation>
    </message>
    <message>
        <source>The file could not be read in full, and a copy of it could not be kept: %1</source>
        <translation>Файл не удалось прочитать полностью, и не удалось сохранить его копию: %1</translation>
    </message>
    <message>
        <source>The file %1 was changed by another program after it was read here; this change is not written. Open it again to go on.</source>
        <translation>Файл %1 был изменён другой программой после того, как был прочитан здесь; это изменение не записано. Откройте его снова, чтобы продолжить.</translation>
    </message>
    <message>
        <source>%1 was changed or replaced by another program after it was read here; this change is not written. Open it again to go on.</source>
        <translation>%1 был изменён или заменён другой программой после того, как был прочитан здесь; это изменение не записано. Откройте его снова, чтобы продолжить.</translation>
    </message>
    <message>
        <source>The file %1 was not read, so it is not written over: %2</source>
        <translation>Файл %1 не был прочитан, поэтому он не перезаписывается: %2</translation>
    </message>
    <message>
        <source>The file was not read, so it is not written over: %1</source>
        <translation>Файл не был прочитан, поэтому он не перезаписывается: %1</translation>
    </message>
    <message>
        <source>The changes are kept by the program until it ends, but they are not saved while that stands at the name.</source>
        <translation>Изменения хранятся в программе до её закрытия, но не сохраняются, пока под этим именем находится то, что там сейчас.</translation>
    </message>
    <message>
        <source>The file is read again when the program starts next.</source>
        <translation>Файл будет прочитан снова при следующем запуске программы.</translation>
    </message>
    <message>
        <source>Once it is gone, the next change writes the file anew.</source>
        <translation>Когда этого не станет, следующее изменение запишет файл заново.</translation>
    </message>
    <message>
        <source>%1 is gone from its folder: another program moved or removed it after it was read here, so this change is not written.</source>
        <translation>Файла %1 больше нет в его папке: другая программа переместила или удалила его после того, как он был прочитан здесь, поэтому это изменение не записано.</translation>
    </message>
    <message>
        <source>The name of the file %1 is longer than its file system allows, so the file cannot be written.</source>
        <translation>Имя файла %1 длиннее, чем допускает его файловая система, поэтому файл не может быть записан.</translation>
    </message>
    <message>
        <source>The changes are kept by the program until it ends, but no change is saved under this name. Give the file or its folder a shorter name to keep them.</source>
        <translation>Изменения хранятся в программе до её завершения, но под этим именем ни одно изменение не сохраняется. Чтобы сохранить их, дайте файлу или его папке более короткое имя.</translation>
    </message>
</context>
<context>
    <name>UserDialogs</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 уже существует.
Заменить его?</translation>
    </message>
</context>
</TS>
