<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AboutAppWidget</name>
    <message>
        <source>Version</source>
        <translation>Версия</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP-адрес</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Обратная связь</translation>
    </message>
    <message>
        <source>Developers</source>
        <translation>Разработчики</translation>
    </message>
    <message>
        <source>1 Example Street, Example City, 00000</source>
        <translation>ул. Примерная, 1, г. Пример, 00000</translation>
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
        <translation>Автомонтаж</translation>
    </message>
    <message>
        <source>к.</source>
        <translation>к.</translation>
    </message>
    <message>
        <source>Отметить устройство как &quot;любимое&quot;</source>
        <translation>Отметить устройство как &quot;любимое&quot;</translation>
    </message>
    <message>
        <source>Любимые устройства автоматически запускаются при старте программы</source>
        <translation>Любимые устройства автоматически запускаются при старте программы</translation>
    </message>
    <message>
        <source>Подключение через</source>
        <translation>Подключение через</translation>
    </message>
    <message>
        <source>c</source>
        <translation>c</translation>
    </message>
    <message>
        <source>Нажмите, чтобы прервать.</source>
        <translation>Нажмите, чтобы прервать.</translation>
    </message>
</context>
<context>
    <name>CalcType</name>
    <message>
        <source>HeartRate</source>
        <translation>ЧСС</translation>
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
        <translation>Мо</translation>
    </message>
    <message>
        <source>AMo</source>
        <translation>АМо</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Мин</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Макс</translation>
    </message>
    <message>
        <source>VariableRange</source>
        <translation>ВР</translation>
    </message>
    <message>
        <source>TensionIndex</source>
        <translation>ИН</translation>
    </message>
    <message>
        <source>TensionIndexRodent</source>
        <translation>ИНгр</translation>
    </message>
    <message>
        <source>VegBalanceIndex</source>
        <translation>ИВР</translation>
    </message>
    <message>
        <source>VegRhythmIndex</source>
        <translation>ВПР</translation>
    </message>
    <message>
        <source>AdaptProcRegIndex</source>
        <translation>ПАПР</translation>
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
        <translation>Частота сердечных сокращений (уд/мин)</translation>
    </message>
    <message>
        <source>RRNNDescription</source>
        <translation>Средняя длительность RR-интервалов (мс)</translation>
    </message>
    <message>
        <source>SDNNDescription</source>
        <translation>Стандартное отклонение нормальных RR-интервалов (мс)</translation>
    </message>
    <message>
        <source>RMSSDDescription</source>
        <translation>Квадратный корень из среднего квадрата разностей соседних RR-интервалов (мс)</translation>
    </message>
    <message>
        <source>pNN3Description</source>
        <translation>Доля RR-интервалов, отличающихся от предыдущего более чем на 3 мс (%)</translation>
    </message>
    <message>
        <source>pNN5Description</source>
        <translation>Доля RR-интервалов, отличающихся от предыдущего более чем на 5 мс (%)</translation>
    </message>
    <message>
        <source>pNN10Description</source>
        <translation>Доля RR-интервалов, отличающихся от предыдущего более чем на 10 мс (%)</translation>
    </message>
    <message>
        <source>CVDescription</source>
        <translation>Коэффициент вариации - нормированная оценка SDRR (%), CV = SDNN/ RRNN * 100%</translation>
    </message>
    <message>
        <source>MoDescription</source>
        <translation>Мода - наиболее часто встречающееся значение RR-интервалов (мс)</translation>
    </message>
    <message>
        <source>AMoDescription</source>
        <translation>Амплитуда моды - число кардиоинтервалов, равных значению моды</translation>
    </message>
    <message>
        <source>MinDescription</source>
        <translation>Минимальное значение RR</translation>
    </message>
    <message>
        <source>MaxDescription</source>
        <translation>Максимальное значение RR</translation>
    </message>
    <message>
        <source>VariableRangeDescription</source>
        <translation>Вариационный размах - разность между максимальным и минимальным значением RR-интервалов (мс)</translation>
    </message>
    <message>
        <source>TensionIndexDescription</source>
        <translation>Индекс напряжения, ИН=АМо/(2×ВР×Мо)</translation>
    </message>
    <message>
        <source>TensionIndexRodentDescription</source>
        <translation>Индекс напряжения [для грызунов] (усл.ед.), ИН=(АМо/(2×ВР×Мо))×(50/7,8)×1000</translation>
    </message>
    <message>
        <source>VegBalanceIndexDescription</source>
        <translation>Индекс вегетативного равновесия, ИВР = АМо/ВР</translation>
    </message>
    <message>
        <source>VegRhythmIndexDescription</source>
        <translation>Вегетативный показатель ритма, ВПР = 1/(Мо×ВР)</translation>
    </message>
    <message>
        <source>AdaptProcRegIndexDescription</source>
        <translation>Показатель адекватности процессов регуляции, ПАПР = АМо/Мо</translation>
    </message>
    <message>
        <source>TPDescription</source>
        <translation>Мощность спектра (мс²) в диапазоне частот</translation>
    </message>
    <message>
        <source>HFDescription</source>
        <translation>Мощность высокочастотной части спектра (мс²) в диапазоне</translation>
    </message>
    <message>
        <source>LFDescription</source>
        <translation>Мощность низкочастотной части спектра (мс²) в диапазоне</translation>
    </message>
    <message>
        <source>VLFDescription</source>
        <translation>Мощность очень низкочастотной части спектра (мс²) в диапазоне</translation>
    </message>
    <message>
        <source>HF_percentDescription</source>
        <translation>Доля высокочастотной части спектра (%)</translation>
    </message>
    <message>
        <source>LF_percentDescription</source>
        <translation>Доля низкочастотной части спектра (%)</translation>
    </message>
    <message>
        <source>VLF_percentDescription</source>
        <translation>Доля очень низкочастотной части спектра (%)</translation>
    </message>
    <message>
        <source>LFtoHFDescription</source>
        <translation>Индекс вагосимпатического взаимодействия</translation>
    </message>
    <message>
        <source>ICDescription</source>
        <translation>Индекс централизации, IC = (LF + HF) / VLF</translation>
    </message>
</context>
<context>
    <name>CorvaneMainMenu</name>
    <message>
        <source>New
version</source>
        <translation>Новая версия</translation>
    </message>
</context>
<context>
    <name>CorvaneMainWindow</name>
    <message>
        <source>Device</source>
        <translation>Устройство</translation>
    </message>
    <message>
        <source>Device connection and data</source>
        <translation>Подключение устройства и данные</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Записи</translation>
    </message>
    <message>
        <source>View recorded data for current profile</source>
        <translation>Просмотреть записи текущего профиля</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>System, device and connection settings</source>
        <translation>Настройки системы, устройств и подключений</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Program info and feedback</source>
        <translation>Информация и поддержка</translation>
    </message>
    <message>
        <source>Новая версия</source>
        <translation>Новая версия</translation>
    </message>
</context>
<context>
    <name>CorvaneModel</name>
    <message>
        <source>%1 is another user&apos;s file; it is not written.</source>
        <translation>%1 — файл другого пользователя; он не записывается.</translation>
    </message>
    <message>
        <source>%1 Another user or program put it at the name of the record&apos;s settings file; it is left as it is, and the subject&apos;s name and comment entered for this record are not saved in it.</source>
        <translation>%1 Другой пользователь или программа поместили это под именем файла настроек записи; оно оставлено как есть, а введённые для этой записи имя испытуемого и комментарий в нём не сохранены.</translation>
    </message>
    <message>
        <source>%1 is not the file the recording read or wrote; it is not written over.</source>
        <translation>%1 — не тот файл, который запись прочитала или записала; он не перезаписывается.</translation>
    </message>
</context>
<context>
    <name>DeviceSearchWidget</name>
    <message>
        <source>Устройства не найдены</source>
        <translation>Устройства не найдены</translation>
    </message>
    <message>
        <source>Filter found devices by name</source>
        <translation>Отфильтровать найденные устройства по названию</translation>
    </message>
    <message>
        <source>Stop device</source>
        <translation>Остановить устройство</translation>
    </message>
    <message>
        <source>Bluetooth is not found or is disabled</source>
        <translation>Bluetooth не найден или отключен</translation>
    </message>
    <message>
        <source>Подключение к устройству</source>
        <translation>Подключение к устройству</translation>
    </message>
    <message>
        <source>Searching for devices...</source>
        <translation>Поиск устройств...</translation>
    </message>
    <message>
        <source>Start searching</source>
        <translation>Начать поиск</translation>
    </message>
</context>
<context>
    <name>DeviationChart</name>
    <message>
        <source>Deviation</source>
        <translation>Распределение</translation>
    </message>
</context>
<context>
    <name>DataFiltersWidget</name>
    <message>
        <source>Apply</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>Apply filters</source>
        <translation>Применить фильтры</translation>
    </message>
    <message>
        <source>Поканальный монтаж</source>
        <translation>Поканальный монтаж</translation>
    </message>
</context>
<context>
    <name>EEGRecordingWidget</name>
    <message>
        <source>Запись</source>
        <translation>Запись</translation>
    </message>
    <message>
        <source>Нажмите для начала записи EDF и CND файла</source>
        <translation>Нажмите для начала записи EDF и CND файла</translation>
    </message>
    <message>
        <source>Файлы сохраняются в папку</source>
        <translation>Файлы сохраняются в папку</translation>
    </message>
    <message>
        <source>Нажмите, что остановить запись файла:</source>
        <translation>Нажмите, чтобы остановить запись файла:</translation>
    </message>
    <message>
        <source>Приостановить запись</source>
        <translation>Приостановить запись</translation>
    </message>
    <message>
        <source>Продолжить запись</source>
        <translation>Продолжить запись</translation>
    </message>
</context>
<context>
    <name>FolderSelectWidget</name>
    <message>
        <source>Папка для записи:</source>
        <translation>Папка для записи:</translation>
    </message>
    <message>
        <source>Записи</source>
        <translation>Записи</translation>
    </message>
</context>
<context>
    <name>Generic</name>
    <message>
        <source>Horizontal scale</source>
        <translation>Горизонтальный масштаб</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Масштаб</translation>
    </message>
    <message>
        <source>Montage</source>
        <translation>Монтаж</translation>
    </message>
    <message>
        <source>Create montage</source>
        <translation>Создать монтаж</translation>
    </message>
    <message>
        <source>Montage title</source>
        <translation>Название монтажа</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Создать</translation>
    </message>
    <message>
        <source>Title cannot be empty</source>
        <translation>Название не может быть пустым</translation>
    </message>
    <message>
        <source>Montage with this name already exists</source>
        <translation>Монтаж с таким названием уже существует</translation>
    </message>
    <message>
        <source>A title cannot contain \ / : * ? &quot; &lt; &gt; and cannot be &quot;.&quot; or &quot;..&quot;</source>
        <translation>Название не может содержать \ / : * ? &quot; &lt; &gt; и не может быть &quot;.&quot; или &quot;..&quot;</translation>
    </message>
    <message>
        <source>Vertical scale</source>
        <translation>Вертикальный масштаб</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Вид</translation>
    </message>
    <message>
        <source>ms2</source>
        <translation>мс²</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Гц</translation>
    </message>
    <message>
        <source>Automontage</source>
        <translation>Автомонтаж</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>Defaults</source>
        <translation>По умолчанию</translation>
    </message>
    <message>
        <source>Divisor</source>
        <translation>Делитель</translation>
    </message>
    <message>
        <source>GraphicDivisor</source>
        <translation>Граф.делитель</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Смещение</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Название</translation>
    </message>
</context>
<context>
    <name>Generic</name>
    <message>
        <source>Language change</source>
        <translation>Смена языка</translation>
    </message>
    <message>
        <source>To translate the app to the other language a restart is required. 
Restart now?</source>
        <translation>Для смены языка необходим перезапуск.
Перезапустить сейчас?</translation>
    </message>
    <message>
        <source>Not now</source>
        <translation>Не сейчас</translation>
    </message>
    <message>
        <source>1.Common</source>
        <translation>Общее</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>Фильтры</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>мс</translation>
    </message>
    <message>
        <source>m</source>
        <translation>м</translation>
    </message>
    <message>
        <source>RRDetector</source>
        <translation>Детектор RR</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Имя файла</translation>
    </message>
</context>
<context>
    <name>MontageListEditor</name>
    <message>
        <source>New empty montage</source>
        <translation>Новый пустой монтаж</translation>
    </message>
    <message>
        <source>Clone current montage</source>
        <translation>Копировать текущий монтаж</translation>
    </message>
    <message>
        <source>Remove current montage</source>
        <translation>Удалить текущий монтаж</translation>
    </message>
    <message>
        <source>Save montage</source>
        <translation>Сохранить монтаж</translation>
    </message>
    <message>
        <source>Montage removal</source>
        <translation>Удаление монтажа</translation>
    </message>
    <message>
        <source>Remove montage</source>
        <translation>Удалить монтаж</translation>
    </message>
    <message>
        <source>The montage file
%1
exists already. Replace it with the montage &quot;%2&quot;?</source>
        <translation>Файл монтажа
%1
уже существует. Заменить его монтажом &quot;%2&quot;?</translation>
    </message>
    <message>
        <source>The montage could not be saved:
%1

%2</source>
        <translation>Не удалось сохранить монтаж:
%1

%2</translation>
    </message>
</context>
<context>
    <name>MoveJournal</name>
    <message>
        <source>Move cut short</source>
        <translation>Перемещение прервано</translation>
    </message>
    <message>
        <source>changed since it was moved; it is not taken for the record&apos;s file</source>
        <translation>изменён после перемещения; он не считается файлом записи</translation>
    </message>
    <message>
        <source>the record file is gone</source>
        <translation>файла записи больше нет</translation>
    </message>
    <message>
        <source>stands where a file of the record would go; it is not the record&apos;s and stays where it is</source>
        <translation>находится там, куда должен попасть файл записи; он не относится к записи и остаётся на месте</translation>
    </message>
    <message>
        <source>the folder that held the record&apos;s other files was moved or removed since, and is not beside its old place</source>
        <translation>папку, в которой были остальные файлы записи, с тех пор переместили или удалили, и рядом с прежним местом её нет</translation>
    </message>
    <message>
        <source>has no description in the trash</source>
        <translation>в корзине для него нет описания</translation>
    </message>
    <message>
        <source>The program ended during a removal of %1 records and folders to the trash, and the removal was cut short. %2 of them are in the trash, and %3 stayed where they were, in the folders below. Remove those again to move them to the trash.</source>
        <translation>Программа завершилась во время перемещения в корзину записей и папок (всего %1), и перемещение прервалось. В корзине из них: %2; остались на своих местах, в папках ниже: %3. Удалите оставшиеся ещё раз, чтобы переместить их в корзину.</translation>
    </message>
    <message>
        <source>The program ended during a paste of %1 records into this folder, and the paste was cut short:
%2

%3 of them were moved there, and %4 stayed where they were, in the folders below. Paste those again to move them.</source>
        <translation>Программа завершилась во время вставки записей (всего %1) в эту папку, и вставка прервалась:
%2

Перемещено туда: %3; остались на своих местах, в папках ниже: %4. Вставьте оставшиеся ещё раз, чтобы переместить их.</translation>
    </message>
    <message>
        <source>The files of %1 of them could not be brought together; see below.</source>
        <translation>Файлы некоторых из них (%1) не удалось собрать вместе; см. ниже.</translation>
    </message>
    <message>
        <source>%1 of them wait until their folders can be reached again.</source>
        <translation>Ждут, пока их папки снова станут доступны: %1.</translation>
    </message>
    <message>
        <source>The program ended while it moved records, and the files of these records could not be brought together in one folder again. They are where the lines below say; what stopped it is in brackets. Move each record&apos;s files into one folder by hand: the record file and the files named like it.</source>
        <translation>Программа завершилась во время перемещения записей, и файлы этих записей не удалось снова собрать в одной папке. Где они сейчас, указано в строках ниже; что помешало — в скобках. Переместите файлы каждой записи в одну папку вручную: файл записи и файлы с таким же именем.</translation>
    </message>
    <message>
        <source>This description of a move cut short names a file outside the folders it moves between, and it was not followed: nothing was moved by it, and it is left as it is.
%1

Look in its folders, below, whether the files of a record are apart, bring them together by hand, and then remove the description.</source>
        <translation>Это описание прерванного перемещения называет файл вне папок, между которыми шло перемещение, и оно не выполнено: по нему ничего не перемещено, и оно оставлено как есть.
%1

Проверьте в его папках (они ниже), не разделены ли файлы записи, соберите их вручную, а затем удалите описание.</translation>
    </message>
</context>
<context>
    <name>ImportFromZipAction</name>
    <message>
        <source>Импорт из .zip</source>
        <translation>Импорт из .zip</translation>
    </message>
    <message>
        <source>Импорт из .ZIP</source>
        <translation>Импорт из .ZIP</translation>
    </message>
    <message>
        <source>Архив</source>
        <translation>Архив</translation>
    </message>
    <message>
        <source>The archive was not imported.</source>
        <translation>Архив не импортирован.</translation>
    </message>
    <message>
        <source>These files exist already in the folder:</source>
        <translation>Эти файлы уже есть в папке:</translation>
    </message>
    <message>
        <source>Overwrite them with the files of the archive?</source>
        <translation>Заменить их файлами из архива?</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Заменить</translation>
    </message>
    <message>
        <source>Skip existing</source>
        <translation>Пропустить существующие</translation>
    </message>
    <message>
        <source>Extracting the archive…</source>
        <translation>Распаковка архива…</translation>
    </message>
    <message>
        <source>The archive was not imported; the folder is unchanged.</source>
        <translation>Архив не импортирован; папка не изменилась.</translation>
    </message>
</context>
<context>
    <name>PageDevice</name>
    <message>
        <source>DeviceSearch</source>
        <translation>Поиск устройств</translation>
    </message>
    <message>
        <source>Signals</source>
        <translation>Сигналы</translation>
    </message>
</context>
<context>
    <name>PasteAction</name>
    <message>
        <source>Вставить</source>
        <translation>Вставить</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Вставка</translation>
    </message>
    <message>
        <source>These files and folders could not be moved:</source>
        <translation>Эти файлы и папки не удалось переместить:</translation>
    </message>
    <message>
        <source>The paste was stopped: %1 of %2 records and folders were moved. These were not moved and are where they were:</source>
        <translation>Вставка остановлена: перемещено %1 из %2 записей и папок. Эти не перемещены и остались на своих местах:</translation>
    </message>
</context>
<context>
    <name>PoincarePlot</name>
    <message>
        <source>Poincare</source>
        <translation>Скаттерограмма</translation>
    </message>
    <message>
        <source>Auto scale min and max</source>
        <translation>Автомасштаб</translation>
    </message>
</context>
<context>
    <name>PulseRangeStatsViewer</name>
    <message>
        <source>Pulse range</source>
        <translation>Изменение пульса</translation>
    </message>
    <message>
        <source>Blood pressure</source>
        <translation>Кровяное давление</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Записи</source>
        <translation>Записи</translation>
    </message>
</context>
<context>
    <name>RRSpectrumWidget</name>
    <message>
        <source>Spectrum</source>
        <translation>Спектр</translation>
    </message>
    <message>
        <source>Use Smoothing</source>
        <translation>Сглаживание</translation>
    </message>
    <message>
        <source>Недостаточно данных</source>
        <translation>Недостаточно данных</translation>
    </message>
</context>
<context>
    <name>RRStatTable</name>
    <message>
        <source>Показатели</source>
        <translation>Показатели</translation>
    </message>
</context>
<context>
    <name>RecordsMenu</name>
    <message>
        <source>Показать в проводнике</source>
        <translation>Показать в проводнике</translation>
    </message>
    <message>
        <source>Добавить запись</source>
        <translation>Добавить запись</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Добавить отрезок</source>
        <translation>Добавить отрезок</translation>
    </message>
    <message>
        <source>Удалить отрезок</source>
        <translation>Удалить отрезок</translation>
    </message>
</context>
<context>
    <name>RecordsTableWidget</name>
    <message>
        <source>Records</source>
        <translation>Записи</translation>
    </message>
    <message>
        <source>Refresh records list</source>
        <translation>Обновить список записей</translation>
    </message>
    <message>
        <source>Open record file</source>
        <translation>Открыть файл записи</translation>
    </message>
    <message>
        <source>Move this record to trash?</source>
        <translation>Переместить эту запись в корзину?</translation>
    </message>
    <message>
        <source>Move these records to trash?</source>
        <translation>Переместить эти записи в корзину?</translation>
    </message>
    <message>
        <source>Move this folder to trash?</source>
        <translation>Переместить эту папку в корзину?</translation>
    </message>
    <message>
        <source>Move these folders to trash?</source>
        <translation>Переместить эти папки в корзину?</translation>
    </message>
    <message>
        <source>Move these files and folders to trash?</source>
        <translation>Переместить эти файлы и папки в корзину?</translation>
    </message>
    <message numerus="yes">
        <source>Move these %n records to trash?</source>
        <translation>
            <numerusform>Переместить %n запись в корзину?</numerusform>
            <numerusform>Переместить %n записи в корзину?</numerusform>
            <numerusform>Переместить %n записей в корзину?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Move these %n folders to trash?</source>
        <translation>
            <numerusform>Переместить %n папку в корзину?</numerusform>
            <numerusform>Переместить %n папки в корзину?</numerusform>
            <numerusform>Переместить %n папок в корзину?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>...and %n more</source>
        <translation>
            <numerusform>...и ещё %n</numerusform>
            <numerusform>...и ещё %n</numerusform>
            <numerusform>...и ещё %n</numerusform>
        </translation>
    </message>
    <message>
        <source>Remove records</source>
        <translation>Удаление записей</translation>
    </message>
    <message>
        <source>These files could not be moved to the trash:</source>
        <translation>Эти файлы не удалось переместить в корзину:</translation>
    </message>
    <message>
        <source>Not listed</source>
        <translation>Не показана</translation>
    </message>
    <message>
        <source>What the records folder holds is not listed: %1</source>
        <translation>Содержимое папки записей не показано: %1</translation>
    </message>
    <message>
        <source>Отрезок</source>
        <translation>Отрезок</translation>
    </message>
    <message>
        <source>This folder lies %1 levels below the records folder, the deepest level the list shows: what it holds is not listed. Move it higher up to see its records.</source>
        <translation>Эта папка вложена в папку записей на глубину %1 — самую большую, которую показывает список: её содержимое не показано. Переместите её выше, чтобы увидеть её записи.</translation>
    </message>
    <message>
        <source>Records: %1, folders: %2.</source>
        <translation>Записей: %1, папок: %2.</translation>
    </message>
    <message>
        <source>Looking at the records...</source>
        <translation>Просмотр записей...</translation>
    </message>
    <message>
        <source>Moving to the trash...</source>
        <translation>Перемещение в корзину...</translation>
    </message>
    <message>
        <source>The removal was stopped: %1 of %2 records and folders were moved to the trash. These were not moved and are where they were:</source>
        <translation>Удаление остановлено: в корзину перемещено %1 из %2 записей и папок. Эти не перемещены и остались на своих местах:</translation>
    </message>
</context>
<context>
    <name>RecordsTreeWidget</name>
    <message>
        <source>Move records</source>
        <translation>Перемещение записей</translation>
    </message>
    <message>
        <source>These files could not be moved:</source>
        <translation>Эти файлы не удалось переместить:</translation>
    </message>
    <message>
        <source>The move was stopped: %1 of %2 records and folders were moved. These were not moved and are where they were:</source>
        <translation>Перемещение остановлено: перемещено %1 из %2 записей и папок. Эти не перемещены и остались на своих местах:</translation>
    </message>
</context>
<context>
    <name>RecordsActions</name>
    <message>
        <source>These files are left as they are: they are not files of the record, and nothing of them is read or followed.</source>
        <translation>Эти файлы оставлены как есть: это не файлы записи, программа их не читает и по ним не переходит.</translation>
    </message>
    <message>
        <source>already there: a record never takes a file it did not bring</source>
        <translation>уже есть на этом месте: запись не берёт себе файлы, которых у неё не было</translation>
    </message>
    <message>
        <source>this folder was moved or replaced while it was being moved to the trash; it was not moved</source>
        <translation>эту папку переместили или подменили, пока она перемещалась в корзину; папка не перемещена</translation>
    </message>
    <message>
        <source>this folder was moved or replaced while its record was being copied; the copy was not made</source>
        <translation>эту папку переместили или подменили, пока её запись копировалась; копия не создана</translation>
    </message>
    <message>
        <source>Moving the records and folders...</source>
        <translation>Перемещение записей и папок...</translation>
    </message>
    <message>
        <source>a folder cannot be moved into itself or into one of its sub-folders</source>
        <translation>папку нельзя переместить в неё саму или в одну из её вложенных папок</translation>
    </message>
</context>
<context>
    <name>RecordsFollower</name>
    <message>
        <source>The system lets each user watch folders from a limited number of places at once (fs.inotify.max_user_instances), and other programs take them all.</source>
        <translation>Система позволяет каждому пользователю следить за папками лишь из ограниченного числа мест сразу (fs.inotify.max_user_instances), и другие программы заняли их все.</translation>
    </message>
    <message>
        <source>The system lets each user watch a limited number of folders (fs.inotify.max_user_watches), and that many are watched already.</source>
        <translation>Система позволяет каждому пользователю следить лишь за ограниченным числом папок (fs.inotify.max_user_watches), и столько уже отслеживается.</translation>
    </message>
    <message>
        <source>The system refused to watch the folders: %1</source>
        <translation>Система отказалась следить за папками: %1</translation>
    </message>
    <message>
        <source>The records list does not follow every change on the disk.</source>
        <translation>Список записей отслеживает не все изменения на диске.</translation>
    </message>
    <message>
        <source>Records and folders that other programs add, remove or rename there show after Refresh (the button above the list).</source>
        <translation>Записи и папки, которые там добавляют, удаляют или переименовывают другие программы, появятся после обновления (кнопка над списком).</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Записи</translation>
    </message>
</context>
<context>
    <name>RecordFileGroup</name>
    <message>
        <source>another user&apos;s link, which is not followed</source>
        <translation>ссылка другого пользователя, программа по ней не переходит</translation>
    </message>
    <message>
        <source>a link through another user&apos;s link, which is not followed</source>
        <translation>ссылка через ссылку другого пользователя, программа по ней не переходит</translation>
    </message>
    <message>
        <source>a link that leads nowhere</source>
        <translation>ссылка, которая никуда не ведёт</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>папка</translation>
    </message>
    <message>
        <source>a pipe</source>
        <translation>именованный канал</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>сокет</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>устройство</translation>
    </message>
    <message>
        <source>no regular file</source>
        <translation>не обычный файл</translation>
    </message>
    <message>
        <source>another program is saving or moving this record; try again when it has finished</source>
        <translation>другая программа сохраняет или перемещает эту запись; повторите, когда она закончит</translation>
    </message>
    <message>
        <source>this folder was moved or replaced while its record was being moved to the trash; the record was not moved</source>
        <translation>эту папку переместили или подменили, пока её запись перемещалась в корзину; запись не перемещена</translation>
    </message>
    <message>
        <source>the destination folder is gone</source>
        <translation>папки назначения больше нет</translation>
    </message>
</context>
<context>
    <name>RenameAction</name>
    <message>
        <source>Переименовать</source>
        <translation>Переименовать</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Переименование</translation>
    </message>
    <message>
        <source>These files or folders could not be renamed:</source>
        <translation>Эти файлы или папки не удалось переименовать:</translation>
    </message>
</context>
<context>
    <name>RhythmogrammWidget</name>
    <message>
        <source>Intervallogramm</source>
        <translation>Интервалограмма</translation>
    </message>
    <message>
        <source>No data to display</source>
        <translation>Нет данных для отображения</translation>
    </message>
    <message>
        <source>#</source>
        <translation>№</translation>
    </message>
    <message>
        <source>Filtered and smoothened</source>
        <translation>Отфильтрованные и сглаженные</translation>
    </message>
    <message>
        <source>Filtered</source>
        <translation>Отфильтрованные</translation>
    </message>
    <message>
        <source>Original (default)</source>
        <translation>Первоначальные (по умолчанию)</translation>
    </message>
    <message>
        <source>Show height from 0</source>
        <translation>Показать высоту от 0</translation>
    </message>
</context>
<context>
    <name>ZipArchive</name>
    <message>
        <source>%1 exists already.</source>
        <translation>%1 уже существует.</translation>
    </message>
    <message>
        <source>%1 exists and is not a folder.</source>
        <translation>%1 существует и не является папкой.</translation>
    </message>
    <message>
        <source>%1 is a folder.</source>
        <translation>%1 — папка.</translation>
    </message>
    <message>
        <source>%1 is not a folder.</source>
        <translation>%1 — не папка.</translation>
    </message>
    <message>
        <source>%1 is not a zip archive or is damaged.</source>
        <translation>%1 — не zip-архив или архив повреждён.</translation>
    </message>
    <message>
        <source>%1 leads outside the target folder.</source>
        <translation>%1 ведёт за пределы папки назначения.</translation>
    </message>
    <message>
        <source>%1: CRC error, the data is damaged.</source>
        <translation>%1: ошибка CRC, данные повреждены.</translation>
    </message>
    <message>
        <source>%1: the entry is damaged or cut short.</source>
        <translation>%1: элемент повреждён или обрезан.</translation>
    </message>
    <message>
        <source>%1: the entry is damaged.</source>
        <translation>%1: элемент повреждён.</translation>
    </message>
    <message>
        <source>%1: the entry is longer than its declared size.</source>
        <translation>%1: элемент длиннее заявленного размера.</translation>
    </message>
    <message>
        <source>%1: the entry is shorter than its declared size.</source>
        <translation>%1: элемент короче заявленного размера.</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Отменено.</translation>
    </message>
    <message>
        <source>Cannot create %1: %2</source>
        <translation>Не удаётся создать %1: %2</translation>
    </message>
    <message>
        <source>Cannot create the archive %1: %2</source>
        <translation>Не удаётся создать архив %1: %2</translation>
    </message>
    <message>
        <source>Cannot create the folder %1.</source>
        <translation>Не удаётся создать папку %1.</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Не удаётся прочитать %1: %2</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Не удаётся записать %1: %2</translation>
    </message>
    <message>
        <source>Cannot write the archive %1.</source>
        <translation>Не удаётся записать архив %1.</translation>
    </message>
    <message>
        <source>The archive %1 holds entries that cannot be extracted safely:</source>
        <translation>В архиве %1 есть элементы, которые нельзя безопасно распаковать:</translation>
    </message>
    <message>
        <source>The archive %1 holds no entry %2.</source>
        <translation>В архиве %1 нет элемента %2.</translation>
    </message>
    <message>
        <source>The archive needs %1 MB, but only %2 MB are free in %3.</source>
        <translation>Архиву нужно %1 МБ, а в %3 свободно только %2 МБ.</translation>
    </message>
    <message>
        <source>absolute path</source>
        <translation>абсолютный путь</translation>
    </message>
    <message>
        <source>backslash in the name</source>
        <translation>обратная косая черта в имени</translation>
    </message>
    <message>
        <source>control characters in the name</source>
        <translation>управляющие символы в имени</translation>
    </message>
    <message>
        <source>drive letter</source>
        <translation>буква диска</translation>
    </message>
    <message>
        <source>duplicate name</source>
        <translation>повторяющееся имя</translation>
    </message>
    <message>
        <source>empty name</source>
        <translation>пустое имя</translation>
    </message>
    <message>
        <source>empty or "." part in the path</source>
        <translation>пустая часть или "." в пути</translation>
    </message>
    <message>
        <source>encrypted</source>
        <translation>зашифрован</translation>
    </message>
    <message>
        <source>not a file name</source>
        <translation>не имя файла</translation>
    </message>
    <message>
        <source>parent folder (..) in the path</source>
        <translation>родительская папка (..) в пути</translation>
    </message>
    <message>
        <source>symbolic link</source>
        <translation>символическая ссылка</translation>
    </message>
    <message>
        <source>the name is used for a file and for a folder</source>
        <translation>имя используется и для файла, и для папки</translation>
    </message>
    <message>
        <source>unsupported compression method %1</source>
        <translation>неподдерживаемый метод сжатия %1</translation>
    </message>
    <message>
        <source>Cannot write the archive %1: %2</source>
        <translation>Не удаётся записать архив %1: %2</translation>
    </message>
    <message>
        <source>Cannot read %1: it changed while it was packed.</source>
        <translation>Не удаётся прочитать %1: файл изменился во время упаковки.</translation>
    </message>
    <message>
        <source>The archive %1 does not read back as it was written: %2</source>
        <translation>Архив %1 читается не таким, каким был записан: %2</translation>
    </message>
    <message>
        <source>it holds %1 of the %2 bytes written.</source>
        <translation>в нём %1 из %2 записанных байтов.</translation>
    </message>
    <message>
        <source>it holds more bytes than were written.</source>
        <translation>в нём больше байтов, чем было записано.</translation>
    </message>
    <message>
        <source>larger than %1 GB, the largest file that is unpacked</source>
        <translation>больше %1 ГБ — наибольшего файла, который распаковывается</translation>
    </message>
    <message>
        <source>the bytes of %1 differ from those written.</source>
        <translation>байты %1 отличаются от записанных.</translation>
    </message>
    <message>
        <source>the directory of the archive</source>
        <translation>каталога архива</translation>
    </message>
    <message>
        <source>%1 is a symbolic link; it is not followed.</source>
        <translation>%1 — символическая ссылка; по ней не переходят.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be opened: %2</source>
        <translation>Не удаётся открыть папку %1: %2</translation>
    </message>
    <message>
        <source>Another program moved or replaced the folder %1 meanwhile.</source>
        <translation>Другая программа тем временем переместила или заменила папку %1.</translation>
    </message>
</context>
<context>
    <name>ZipImport</name>
    <message>
        <source>The target folder does not exist.</source>
        <translation>Папка назначения не существует.</translation>
    </message>
    <message>
        <source>a folder of this name exists in the target folder</source>
        <translation>в папке назначения есть папка с таким именем</translation>
    </message>
    <message>
        <source>%1 exists in the target folder and is not a folder</source>
        <translation>%1 есть в папке назначения и не является папкой</translation>
    </message>
    <message>
        <source>%1 leads outside the target folder</source>
        <translation>%1 ведёт за пределы папки назначения</translation>
    </message>
    <message>
        <source>The archive holds entries that cannot be imported.</source>
        <translation>В архиве есть элементы, которые нельзя импортировать.</translation>
    </message>
    <message>
        <source>Cannot write in the folder %1.</source>
        <translation>Не удаётся записать в папку %1.</translation>
    </message>
    <message>
        <source>Cannot replace %1.</source>
        <translation>Не удаётся заменить %1.</translation>
    </message>
    <message>
        <source>Cannot move %1 into place.</source>
        <translation>Не удаётся переместить %1 на место.</translation>
    </message>
    <message>
        <source>These files could not be restored; the replaced ones are kept in %1:</source>
        <translation>Эти файлы не удалось восстановить; заменённые сохранены в %1:</translation>
    </message>
    <message>
        <source>Another program is saving or writing %1; try again when it has finished.</source>
        <translation>Другая программа сохраняет или записывает %1; повторите попытку, когда она закончит.</translation>
    </message>
    <message>
        <source>%1 is a symbolic link in the target folder; it is not followed</source>
        <translation>%1 — символическая ссылка в папке назначения; по ней не переходят</translation>
    </message>
    <message>
        <source>Another program moved or replaced the folder %1 during the import.</source>
        <translation>Другая программа переместила или заменила папку %1 во время импорта.</translation>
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
        <translation>уд/мин</translation>
    </message>
    <message>
        <source>MS</source>
        <translation>мс</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Гц</translation>
    </message>
</context>
<context>
    <name>ECGGraphic</name>
    <message>
        <source>Добавить пик</source>
        <translation>Добавить пик</translation>
    </message>
    <message>
        <source>Удалить пик</source>
        <translation>Удалить пик</translation>
    </message>
    <message>
        <source>Export PDF</source>
        <translation>Экспорт в PDF</translation>
    </message>
    <message>
        <source>%1 is a file of the record. Choose another name for the PDF file.</source>
        <translation>%1 — файл записи. Выберите другое имя для файла PDF.</translation>
    </message>
    <message>
        <source>Writing the PDF file...</source>
        <translation>Запись файла PDF...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>The PDF file could not be written:
%1</source>
        <translation>Не удалось записать файл PDF:
%1</translation>
    </message>
</context>
<context>
    <name>ECGGraphicSettingsButton</name>
    <message>
        <source>Настройки</source>
        <translation>Настройки</translation>
    </message>
</context>
<context>
    <name>ECGProcessingTemplate</name>
    <message>
        <source>Human</source>
        <translation>Человек</translation>
    </message>
    <message>
        <source>Rodent</source>
        <translation>Грызун</translation>
    </message>
</context>
<context>
    <name>EdfLabelRewrite</name>
    <message>
        <source>the record %1</source>
        <translation>запись %1</translation>
    </message>
    <message>
        <source>the record&apos;s raw data file %1</source>
        <translation>файл сырых данных записи %1</translation>
    </message>
    <message>
        <source>the record %1 and its raw data file %2</source>
        <translation>запись %1 и её файл сырых данных %2</translation>
    </message>
    <message>
        <source>When the program ended, labels were being written into %1.</source>
        <translation>Когда программа завершилась, в %1 записывались метки.</translation>
    </message>
    <message>
        <source>The record is whole now, with all of its labels.</source>
        <translation>Теперь запись цела и содержит все свои метки.</translation>
    </message>
    <message>
        <source>Those that had not reached it are not added: the file at its name is not the one the recording made, or its log does not prove it. The file is left as it is; the labels are in the recording&apos;s log.</source>
        <translation>Метки, которые не успели в неё попасть, не добавлены: файл под её именем — не тот, что создала запись, или её журнал этого не подтверждает. Файл оставлен как есть; метки есть в журнале записи.</translation>
    </message>
    <message>
        <source>They cannot be finished now: %1. The program tries again at its next start.</source>
        <translation>Сейчас их не удалось дописать: %1. Программа попробует снова при следующем запуске.</translation>
    </message>
    <message>
        <source>The record was cut short then, and its folder is not there now (a disk that is not attached?). Its whole version is kept in that folder; the program puts the record right when it starts with the folder there.</source>
        <translation>Запись тогда была прервана, а её папки сейчас нет (диск не подключён?). Её целая версия хранится в этой папке; программа исправит запись, когда запустится при доступной папке.</translation>
    </message>
    <message>
        <source>The record was cut short then and moved or removed afterwards: a file of it moved elsewhere may be incomplete. Its whole version, with every label, is back at the record&apos;s name; use it in place of the file moved.</source>
        <translation>Запись тогда была прервана, а потом перемещена или удалена: перемещённый её файл может быть неполным. Её целая версия со всеми метками снова лежит под именем записи; используйте её вместо перемещённого файла.</translation>
    </message>
    <message>
        <source>The record was cut short then and moved or removed afterwards, and another file stands at its name now. Its whole version, with every label, is kept as the hidden file below; once the record&apos;s name is free, the program puts it there at its next start.</source>
        <translation>Запись тогда была прервана, а потом перемещена или удалена, и теперь под её именем лежит другой файл. Её целая версия со всеми метками хранится в скрытом файле, указанном ниже; когда имя записи освободится, программа положит её туда при следующем запуске.</translation>
    </message>
    <message>
        <source>The record was cut short then, and the program cannot prove the file at its name the recording&apos;s (its log is missing or notes another start), so nothing is written into it. Its whole version, with every label, is kept as the hidden file below.</source>
        <translation>Запись тогда была прервана, и программа не может подтвердить, что файл под её именем создан этой записью (её журнала нет или он относится к другому запуску), поэтому в него ничего не записано. Её целая версия со всеми метками хранится в скрытом файле, указанном ниже.</translation>
    </message>
    <message>
        <source>The record was cut short then, and its whole version is gone: it cannot be put right.</source>
        <translation>Запись тогда была прервана, а её целой версии больше нет: исправить её нельзя.</translation>
    </message>
    <message>
        <source>The description of that work below names no file of the record&apos;s folder: it is left as it is, and nothing was written.</source>
        <translation>Описание этой работы, указанное ниже, не называет ни одного файла в папке записи: оно оставлено как есть, и ничего не записано.</translation>
    </message>
    <message numerus="yes">
        <source>%n of them had not reached the record; they are added now, as the recording&apos;s log notes them.</source>
        <translation>
            <numerusform>%n из них не успела попасть в запись; теперь она добавлена так, как её отмечает журнал записи.</numerusform>
            <numerusform>%n из них не успели попасть в запись; теперь они добавлены так, как их отмечает журнал записи.</numerusform>
            <numerusform>%n из них не успели попасть в запись; теперь они добавлены так, как их отмечает журнал записи.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>EDFWriter</name>
    <message>
        <source>The record file %1 has no room for all of its labels, and it could not be rewritten with more room: %2. It keeps its data and the labels that fit; the other labels are kept and are added to it when the program starts next.</source>
        <translation>В файле записи %1 нет места для всех его меток, и его не удалось переписать с большим местом: %2. Данные и поместившиеся метки в нём сохранены; остальные метки сохранены и будут добавлены в него при следующем запуске программы.</translation>
    </message>
    <message>
        <source>The record file %1 has no room for all of its labels, and it could not be rewritten with more room: %2. It keeps its data and the labels that fit; the other labels are in the recording&apos;s log.</source>
        <translation>В файле записи %1 нет места для всех его меток, и его не удалось переписать с большим местом: %2. Данные и поместившиеся метки в нём сохранены; остальные метки есть в журнале записи.</translation>
    </message>
</context>
<context>
    <name>Experiment</name>
    <message>
        <source>Отрезок</source>
        <translation>Отрезок</translation>
    </message>
    <message>
        <source>No channels!</source>
        <translation>Нет каналов!</translation>
    </message>
    <message>
        <source>Finding R peaks...</source>
        <translation>Поиск R-пиков...</translation>
    </message>
    <message>
        <source>О</source>
        <translation>О</translation>
    </message>
    <message>
        <source>RR_TS</source>
        <translation>T, мс</translation>
    </message>
    <message>
        <source>RR_raw</source>
        <translation>RR, мс</translation>
    </message>
    <message>
        <source>params</source>
        <translation>Параметр</translation>
    </message>
    <message>
        <source>Deviation</source>
        <translation>Распределение</translation>
    </message>
    <message>
        <source>values</source>
        <translation>Значения</translation>
    </message>
    <message>
        <source>Spectrum</source>
        <translation>Спектр</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Частота</translation>
    </message>
    <message>
        <source>Values</source>
        <translation>Значения</translation>
    </message>
    <message>
        <source>Intervallogramm</source>
        <translation>Интервалограмма</translation>
    </message>
    <message>
        <source>The record or its settings file cannot be read.</source>
        <translation>Не удаётся прочитать запись или файл её настроек.</translation>
    </message>
    <message>
        <source>The settings file of the record is damaged and can be read only in part.</source>
        <translation>Файл настроек записи повреждён и читается только частично.</translation>
    </message>
    <message>
        <source>the subject</source>
        <translation>испытуемый</translation>
    </message>
    <message>
        <source>the comment</source>
        <translation>комментарий</translation>
    </message>
    <message>
        <source>the R peaks</source>
        <translation>R-пики</translation>
    </message>
    <message>
        <source>the segments</source>
        <translation>отрезки</translation>
    </message>
    <message>
        <source>the filtered signal</source>
        <translation>отфильтрованный сигнал</translation>
    </message>
    <message>
        <source>the analysis settings</source>
        <translation>настройки анализа</translation>
    </message>
    <message>
        <source>The changes are kept on the page while the record is open, but they are not saved: closing the record loses them.</source>
        <translation>Изменения хранятся на странице, пока запись открыта, но не сохраняются: при закрытии записи они будут потеряны.</translation>
    </message>
    <message>
        <source>To keep them now, save the record under another name with &quot;Save changes&quot; and &quot;Save as&quot;.</source>
        <translation>Чтобы сохранить их сейчас, сохраните запись под другим именем: «Сохранить изменения», затем «Сохранить как».</translation>
    </message>
    <message>
        <source>Then open the record again to read its settings file; the changes made meanwhile are not kept.</source>
        <translation>Затем откройте запись снова, чтобы прочитать файл её настроек; сделанные тем временем изменения не сохранятся.</translation>
    </message>
    <message>
        <source>Once it is gone, the next change of the record writes a settings file of your own, with the changes made meanwhile.</source>
        <translation>Когда этого не станет, следующее изменение записи создаст ваш собственный файл настроек вместе с изменениями, сделанными тем временем.</translation>
    </message>
    <message>
        <source>The changes stay on the page only as long as the record is shown there; they are not saved while it is gone. If another program moved it, look for it in the folder it was moved to, or in the trash, and open it from there: the changes made here are not in it.</source>
        <translation>Изменения остаются на странице, только пока запись на ней показана; пока записи нет на месте, они не сохраняются. Если её переместила другая программа, поищите её в папке, куда она перемещена, или в корзине и откройте её оттуда: изменений, сделанных здесь, в ней нет.</translation>
    </message>
</context>
<context>
    <name>GeneratorType</name>
    <message>
        <source>Sine</source>
        <translation>Синус</translation>
    </message>
    <message>
        <source>Saw</source>
        <translation>Пила</translation>
    </message>
    <message>
        <source>Random</source>
        <translation>Шум</translation>
    </message>
    <message>
        <source>Meander</source>
        <translation>Меандр</translation>
    </message>
    <message>
        <source>DoubleSine</source>
        <translation>Двойной синус</translation>
    </message>
    <message>
        <source>ModulatedSine</source>
        <translation>Модулированный синус</translation>
    </message>
    <message>
        <source>ECG</source>
        <translation>ЭКГ</translation>
    </message>
</context>
<context>
    <name>AmbrelStartup</name>
    <message>
        <source>The data folder cannot be locked</source>
        <translation>Папку данных нельзя заблокировать</translation>
    </message>
    <message>
        <source>The data folder&#xd;
%1&#xd;
cannot be locked (%2).&#xd;
&#xd;
A second copy of the program started on it will not be noticed: keep only one copy of the program open.</source>
        <translation>Папку данных&#xd;
%1&#xd;
нельзя заблокировать (%2).&#xd;
&#xd;
Вторая копия программы, запущенная с этой папкой, не будет замечена: держите открытой только одну копию программы.</translation>
    </message>
    <message>
        <source>Settings not read</source>
        <translation>Настройки не прочитаны</translation>
    </message>
    <message>
        <source>The settings could not be read from&#xd;
%1&#xd;
&#xd;
%2&#xd;
&#xd;
The program works with the default settings. What stands at that name is left as it is, so settings changed now hold only until the program ends. Once it is removed or renamed, the next change of a setting writes a new settings file.</source>
        <translation>Не удалось прочитать настройки из&#xd;
%1&#xd;
&#xd;
%2&#xd;
&#xd;
Программа работает с настройками по умолчанию. То, что находится под этим именем, остаётся как есть, поэтому изменённые сейчас настройки действуют только до закрытия программы. Когда это будет удалено или переименовано, следующее изменение настройки запишет новый файл настроек.</translation>
    </message>
    <message>
        <source>The program is already running</source>
        <translation>Программа уже запущена</translation>
    </message>
    <message>
        <source>Another copy of the program is already working with the data folder&#xd;
%1&#xd;
&#xd;
Only one copy can work with it at a time: use the window that is open, or close it and start the program again.</source>
        <translation>Другая копия программы уже работает с папкой данных&#xd;
%1&#xd;
&#xd;
С ней может работать только одна копия: воспользуйтесь открытым окном или закройте его и запустите программу снова.</translation>
    </message>
    <message>
        <source>Another copy of the program has held the data folder&#xd;
%1&#xd;
for %2 seconds without a window open: it does not answer.&#xd;
&#xd;
End that copy, or wait until it has ended, and start the program again.</source>
        <translation>Другая копия программы держит папку данных&#xd;
%1&#xd;
уже %2 с, не открыв окна: она не отвечает.&#xd;
&#xd;
Завершите эту копию или дождитесь её завершения и запустите программу снова.</translation>
    </message>
    <message>
        <source>Waiting for the copy of the program that is being restarted to end.&#xd;
&#xd;
It holds the data folder&#xd;
%1&#xd;
and its window is still open.</source>
        <translation>Ожидание завершения перезапускаемой копии программы.&#xd;
&#xd;
Она держит папку данных&#xd;
%1&#xd;
и её окно ещё открыто.</translation>
    </message>
    <message>
        <source>Waiting for the copy of the program that is being restarted to end.&#xd;
&#xd;
It holds the data folder&#xd;
%1&#xd;
but has no window open: it is ending, or it does not answer.</source>
        <translation>Ожидание завершения перезапускаемой копии программы.&#xd;
&#xd;
Она держит папку данных&#xd;
%1&#xd;
и окна у неё нет: она завершается или не отвечает.</translation>
    </message>
    <message>
        <source>Waiting for another copy of the program to start or to end.&#xd;
&#xd;
It holds the data folder&#xd;
%1&#xd;
but has no window open: it is still starting or already ending, or it does not answer.</source>
        <translation>Ожидание запуска или завершения другой копии программы.&#xd;
&#xd;
Она держит папку данных&#xd;
%1&#xd;
и окна у неё нет: она ещё запускается или уже завершается либо не отвечает.</translation>
    </message>
    <message>
        <source>Waiting for the other copy of the program</source>
        <translation>Ожидание другой копии программы</translation>
    </message>
    <message>
        <source>Stop waiting</source>
        <translation>Не ждать</translation>
    </message>
    <message>
        <source>The settings could not be read: %1</source>
        <translation>Не удалось прочитать настройки: %1</translation>
    </message>
    <message>
        <source>The program works with the default settings. What stands at that name is left as it is, so settings changed now hold only until the program ends.</source>
        <translation>Программа работает с настройками по умолчанию. То, что находится под этим именем, остаётся как есть, поэтому изменённые сейчас настройки действуют только до закрытия программы.</translation>
    </message>
    <message>
        <source>Once it is removed or renamed, the next change of a setting writes a new settings file.</source>
        <translation>Когда это будет удалено или переименовано, следующее изменение настройки запишет новый файл настроек.</translation>
    </message>
    <message>
        <source>The program reads the settings from it at its next start.</source>
        <translation>Программа прочитает из него настройки при следующем запуске.</translation>
    </message>
    <message>
        <source>The next change of a setting then writes a new settings file.</source>
        <translation>Тогда следующее изменение настройки запишет новый файл настроек.</translation>
    </message>
</context>
<context>
    <name>RizevuCore</name>
    <message>
        <source>The recording was not started: another program is recording into the record file %1</source>
        <translation>Запись не начата: в файл записи уже пишет другая программа: %1</translation>
    </message>
    <message>
        <source>The recording was stopped: the record file was removed or moved by another program: %1</source>
        <translation>Запись остановлена: файл записи удалён или перемещён другой программой: %1</translation>
    </message>
    <message>
        <source>No device is running.</source>
        <translation>Ни одно устройство не запущено.</translation>
    </message>
    <message>
        <source>The record file cannot be written: %1</source>
        <translation>Не удаётся записать файл записи: %1</translation>
    </message>
    <message>
        <source>The recording was stopped: the record file cannot be written (is the disk full?): %1</source>
        <translation>Запись остановлена: не удаётся записать файл записи (диск заполнен?): %1</translation>
    </message>
    <message>
        <source>The recording was stopped because its device was stopped. The record holds everything recorded up to then: %1</source>
        <translation>Запись остановлена, потому что остановлено её устройство. В записи сохранено всё, что было записано до этого момента: %1</translation>
    </message>
    <message>
        <source>The recording was stopped because another device was started. The record holds everything recorded up to then: %1</source>
        <translation>Запись остановлена, потому что запущено другое устройство. В записи сохранено всё, что было записано до этого момента: %1</translation>
    </message>
    <message>
        <source>The recording was stopped because the settings of its device were changed. The record holds everything recorded up to then: %1</source>
        <translation>Запись остановлена, потому что изменены настройки её устройства. В записи сохранено всё, что было записано до этого момента: %1</translation>
    </message>
    <message>
        <source>The recording was stopped because the device now delivers %1 channels at %2 Hz, and the record holds %3 channels at %4 Hz. The record holds everything recorded up to then: %5</source>
        <translation>Запись остановлена, потому что устройство теперь передаёт каналов: %1 с частотой %2 Гц, а в записи каналов: %3 с частотой %4 Гц. В записи сохранено всё, что было записано до этого момента: %5</translation>
    </message>
    <message>
        <source>A file of the record cannot be written (%1): %2</source>
        <translation>Не удаётся записать файл записи (%1): %2</translation>
    </message>
    <message>
        <source>A file of the record was removed, moved or replaced by another program; nothing more is written to it: %1</source>
        <translation>Файл записи удалён, перемещён или заменён другой программой; в него больше ничего не записывается: %1</translation>
    </message>
    <message>
        <source>The recording was not started: other files stand at the names of its files, %1 and the %2 names after it. Remove them or record into another folder.</source>
        <translation>Запись не начата: имена её файлов заняты другими файлами: %1 и %2 следующих за ним имён. Удалите их или ведите запись в другую папку.</translation>
    </message>
    <message>
        <source>The recording&apos;s file %1 was removed, moved or replaced by another user or program; nothing more is written to it. The recording&apos;s data and labels are not affected and are saved whole.</source>
        <translation>Файл записи %1 удалён, перемещён или заменён другим пользователем или программой; в него больше ничего не записывается. Данные и метки записи не затронуты и сохраняются полностью.</translation>
    </message>
</context>
<context>
    <name>RecordOwnFile</name>
    <message>
        <source>another file stands at its name</source>
        <translation>на его месте стоит другой файл</translation>
    </message>
    <message>
        <source>its folder was replaced as the file was made</source>
        <translation>его папка была заменена, пока файл создавался</translation>
    </message>
    <message>
        <source>the file is not open</source>
        <translation>файл не открыт</translation>
    </message>
</context>
<context>
    <name>Generic</name>
    <message>
        <source>Annotations</source>
        <translation>Метки</translation>
    </message>
    <message>
        <source>Available during record only</source>
        <translation>Возможно добавить только во время записи</translation>
    </message>
    <message>
        <source>Battery</source>
        <translation>Батарея</translation>
    </message>
    <message>
        <source>Collecting data, please wait</source>
        <translation>Сбор данных, пожалуйста, подождите</translation>
    </message>
    <message>
        <source>Continue visual data</source>
        <translation>Продолжить отображение</translation>
    </message>
    <message>
        <source>Export data</source>
        <translation>Экспорт данных</translation>
    </message>
    <message>
        <source>Make all channels visible</source>
        <translation>Показать все каналы</translation>
    </message>
    <message>
        <source>Pause visual data</source>
        <translation>Приостановить отображение</translation>
    </message>
    <message>
        <source>Select exclusive</source>
        <translation>Показать только этот канал</translation>
    </message>
    <message>
        <source>Select visible channels</source>
        <translation>Выбрать видимые каналы</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Toggle channel visibility</source>
        <translation>Показать или скрыть канал</translation>
    </message>
</context>
<context>
    <name>Generic</name>
    <message>
        <source>Filename</source>
        <translation>Имя файла</translation>
    </message>
    <message>
        <source>EDFPath</source>
        <translation>Файл EDF</translation>
    </message>
    <message>
        <source>GeneratorAmplitude</source>
        <translation>Амплитуда</translation>
    </message>
    <message>
        <source>GeneratorBaseFrequency</source>
        <translation>Базовая частота</translation>
    </message>
    <message>
        <source>GeneratorChannelNames</source>
        <translation>Имена каналов</translation>
    </message>
    <message>
        <source>GeneratorECGHRV</source>
        <translation>Вариабельность ритма ЭКГ</translation>
    </message>
    <message>
        <source>GeneratorECGbpm</source>
        <translation>Пульс ЭКГ</translation>
    </message>
    <message>
        <source>GeneratorFrequencyIncrement</source>
        <translation>Шаг частоты</translation>
    </message>
    <message>
        <source>GeneratorSamplingRate</source>
        <translation>Частота дискретизации</translation>
    </message>
    <message>
        <source>GeneratorSecondFrequency</source>
        <translation>Вторая частота</translation>
    </message>
    <message>
        <source>SignalType</source>
        <translation>Тип сигнала</translation>
    </message>
    <message>
        <source>bpm</source>
        <translation>уд/мин</translation>
    </message>
</context>
<context>
    <name>RRAlgorithm</name>
    <message>
        <source>ECG</source>
        <translation>ЭКГ</translation>
    </message>
    <message>
        <source>PeakDetector</source>
        <translation>Пиковый детектор</translation>
    </message>
</context>
<context>
    <name>Generic</name>
    <message>
        <source>Filename</source>
        <translation>Имя файла</translation>
    </message>
    <message>
        <source>PatientName</source>
        <translation>Испытуемый</translation>
    </message>
    <message>
        <source>PatientComment</source>
        <translation>Комментарий</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>StartDeviceSearchOnStartup</source>
        <translation>Начинать поиск устройства при запуске</translation>
    </message>
    <message>
        <source>AdvancedSettings</source>
        <translation>Расширенные настройки</translation>
    </message>
    <message>
        <source>HPF</source>
        <translation>ФВЧ</translation>
    </message>
    <message>
        <source>LPF</source>
        <translation>ФНЧ</translation>
    </message>
    <message>
        <source>BSF</source>
        <translation>ПФ</translation>
    </message>
    <message>
        <source>BSF2</source>
        <translation>ПФ2</translation>
    </message>
    <message>
        <source>HPFOrder</source>
        <translation>Порядок ФВЧ</translation>
    </message>
    <message>
        <source>LPFOrder</source>
        <translation>Порядок ФНЧ</translation>
    </message>
    <message>
        <source>UseFIR</source>
        <translation>Использовать КИХ</translation>
    </message>
    <message>
        <source>FullScreen</source>
        <translation>Режим полного экрана</translation>
    </message>
    <message>
        <source>VisualYScale</source>
        <translation>Верт. масштаб сигнала</translation>
    </message>
    <message>
        <source>VisualXSeconds</source>
        <translation>Гор. масштаб сигнала</translation>
    </message>
    <message>
        <source>VisualYOfflineScaleMKVPerMM</source>
        <translation>Верт. масштаб сигнала (для EDF)</translation>
    </message>
    <message>
        <source>VisualXOfflineMMPerSecond</source>
        <translation>Гор. масштаб сигнала (для EDF)</translation>
    </message>
    <message>
        <source>VisualAntialiasing</source>
        <translation>Пиксельное сглаживание</translation>
    </message>
    <message>
        <source>VisualRawGraphicMode</source>
        <translation>Без графической апроксимации</translation>
    </message>
    <message>
        <source>CheckForNewVersion</source>
        <translation>Проверять наличие новой версии</translation>
    </message>
    <message>
        <source>ForcedVersionCheck</source>
        <translation>Принудительное предложение обновления</translation>
    </message>
    <message>
        <source>DeviceDebug</source>
        <translation>Включить отладочные устройства</translation>
    </message>
    <message>
        <source>RecordRawEDFAlongside</source>
        <translation>Доп. запись сырых данных</translation>
    </message>
    <message>
        <source>RecordTDFAlongside</source>
        <translation>Доп. запись текстовых данных</translation>
    </message>
    <message>
        <source>ColorTheme</source>
        <translation>Цветовая тема</translation>
    </message>
    <message>
        <source>ECGTemplate</source>
        <translation>Шаблон ЭКГ</translation>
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
        <translation>Стирать имя испытуемого после записи</translation>
    </message>
    <message>
        <source>OpenExportedExcel</source>
        <translation>Открывать экспортированные файлы</translation>
    </message>
    <message>
        <source>PulseRangeInterval</source>
        <translation>Интервал расчёта среднего ЧСС</translation>
    </message>
    <message>
        <source>LimitRR300</source>
        <translation>Ограничивать отрезок до 300 отсчётов</translation>
    </message>
    <message>
        <source>DimensionRR</source>
        <translation>Размерность данных</translation>
    </message>
    <message>
        <source>AllowNonECGDevices</source>
        <translation>Отображать не ЭКГ устройства</translation>
    </message>
    <message>
        <source>High pass filter</source>
        <translation>Фильтр высоких частот - пропускает составляющие сигнала выше указанной частоты</translation>
    </message>
    <message>
        <source>Low pass filter</source>
        <translation>Фильтр низких частот - пропускает составляющие сигнала ниже указанной частоты</translation>
    </message>
    <message>
        <source>Band stop filter</source>
        <translation>Полосный фильтр (режекторный) - подавляет выбранную частоту в сигнале</translation>
    </message>
    <message>
        <source>Secondary band stop filter</source>
        <translation>Второй полосный фильтр</translation>
    </message>
    <message>
        <source>HumanVLFDescription</source>
        <translation>Очень низкочастотный диапазон</translation>
    </message>
    <message>
        <source>RodentVLFDescription</source>
        <translation>Очень низкочастотный диапазон</translation>
    </message>
    <message>
        <source>HumanLFDescription</source>
        <translation>Низкочастотный диапазон</translation>
    </message>
    <message>
        <source>RodentLFDescription</source>
        <translation>Низкочастотный диапазон</translation>
    </message>
    <message>
        <source>HumanHFDescription</source>
        <translation>Высокочастотный диапазон</translation>
    </message>
    <message>
        <source>RodentHFDescription</source>
        <translation>Высокочастотный диапазон</translation>
    </message>
    <message>
        <source>HumanUHFDescription</source>
        <translation>Очень высокочастотный диапазон</translation>
    </message>
    <message>
        <source>RodentUHFDescription</source>
        <translation>Очень высокочастотный диапазон</translation>
    </message>
    <message>
        <source>HumanTPDescription</source>
        <translation>Рассматриваемый диапазон частот спектра (для TP)</translation>
    </message>
    <message>
        <source>RodentTPDescription</source>
        <translation>Маскимальная частота спектра (для TP)</translation>
    </message>
    <message>
        <source>2.DataProcessing</source>
        <translation>Обработка данных</translation>
    </message>
    <message>
        <source>3.UI</source>
        <translation>Пользовательский интерфейс</translation>
    </message>
    <message>
        <source>6.VirtualDevices</source>
        <translation>Виртуальные устройства</translation>
    </message>
    <message>
        <source>mkV/mm</source>
        <translation>мкВ/мм</translation>
    </message>
    <message>
        <source>mm/s</source>
        <translation>мм/с</translation>
    </message>
    <message>
        <source>s</source>
        <translation>с</translation>
    </message>
</context>
<context>
    <name>Generic</name>
    <message>
        <source>Manual</source>
        <translation>Руководство</translation>
    </message>
    <message>
        <source>Open app manual</source>
        <translation>Открыть руководство пользователя</translation>
    </message>
    <message>
        <source>Open API in browser</source>
        <translation>Открыть API в браузере</translation>
    </message>
    <message>
        <source>ChangeLog</source>
        <translation>Список изменений</translation>
    </message>
    <message>
        <source>Open change log</source>
        <translation>Открыть список изменений (ChangeLog)</translation>
    </message>
    <message>
        <source>New version</source>
        <translation>Новая версия</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Имя файла</translation>
    </message>
    <message>
        <source>No program opens the file</source>
        <translation>Нет программы, чтобы открыть файл</translation>
    </message>
    <message>
        <source>PDF documents</source>
        <translation>документов PDF</translation>
    </message>
    <message>
        <source>Excel workbooks</source>
        <translation>книг Excel</translation>
    </message>
    <message>
        <source>CSV tables</source>
        <translation>таблиц CSV</translation>
    </message>
    <message>
        <source>files of the type &quot;%1&quot;</source>
        <translation>файлов типа «%1»</translation>
    </message>
    <message>
        <source>It was not opened: neither the package xdg-utils, which opens files with the desktop&apos;s programs, nor a program for %1 is installed.</source>
        <translation>Он не открыт: не установлены ни пакет xdg-utils, который открывает файлы программами рабочего стола, ни программа для %1.</translation>
    </message>
    <message>
        <source>It was not opened: the package xdg-utils, which opens files with the desktop&apos;s programs, is not installed.</source>
        <translation>Он не открыт: не установлен пакет xdg-utils, который открывает файлы программами рабочего стола.</translation>
    </message>
    <message>
        <source>It was not opened: no program for %1 is installed.</source>
        <translation>Он не открыт: не установлена программа для %1.</translation>
    </message>
    <message>
        <source>Install what is missing with the command:
%1</source>
        <translation>Установите недостающее командой:
%1</translation>
    </message>
    <message>
        <source>Install a program that opens them.</source>
        <translation>Установите программу, которая их открывает.</translation>
    </message>
    <message>
        <source>Later exports then open by themselves; open this file by hand from its folder.</source>
        <translation>Тогда следующие экспорты будут открываться сами; этот файл откройте вручную из папки, в которой он лежит.</translation>
    </message>
    <message>
        <source>The file was written:
%1</source>
        <translation>Файл записан:
%1</translation>
    </message>
    <message>
        <source>The file was written:
%1

No program could be started to open it. Open it by hand from its folder.</source>
        <translation>Файл записан:
%1

Не удалось запустить программу, чтобы открыть его. Откройте файл вручную из папки, в которой он лежит.</translation>
    </message>
    <message>
        <source>ChannelIndex</source>
        <translation>Канал ЭКГ</translation>
    </message>
    <message>
        <source>AllowCustomMontage</source>
        <translation>Разрешить свои монтажи</translation>
    </message>
</context>
<context>
    <name>NewVersionChecker</name>
    <message>
        <source>Click to download new version</source>
        <translation>Скачать новую версию</translation>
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
        <translation>Анна Пример</translation>
    </message>
    <message>
        <source>Boris Sample</source>
        <translation>Борис Образец</translation>
    </message>
    <message>
        <source>Clara Placeholder</source>
        <translation>Клара Заглушка</translation>
    </message>
    <message>
        <source>Dmitri Demo</source>
        <translation>Дмитрий Демо</translation>
    </message>
    <message>
        <source>Elena Mock</source>
        <translation>Елена Макет</translation>
    </message>
</context>
<context>
    <name>RecordPageStandIn</name>
    <message>
        <source>File does not exist</source>
        <translation>Файл не существует</translation>
    </message>
</context>
<context>
    <name>CopyAction</name>
    <message>
        <source>Копировать</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>Copy record</source>
        <translation>Копирование записи</translation>
    </message>
    <message>
        <source>These files could not be copied:</source>
        <translation>Эти файлы не удалось скопировать:</translation>
    </message>
    <message>
        <source>The copy holds the record without these files: they are not files of the record and are not read.</source>
        <translation>Копия записи сделана без этих файлов: это не файлы записи, программа их не читает.</translation>
    </message>
</context>
<context>
    <name>CreateFolderAction</name>
    <message>
        <source>Создать папку</source>
        <translation>Создать папку</translation>
    </message>
    <message>
        <source>Новая папка</source>
        <translation>Новая папка</translation>
    </message>
    <message>
        <source>Create folder</source>
        <translation>Создание папки</translation>
    </message>
    <message>
        <source>This folder could not be created:</source>
        <translation>Эту папку не удалось создать:</translation>
    </message>
</context>
<context>
    <name>CutAction</name>
    <message>
        <source>Вырезать</source>
        <translation>Вырезать</translation>
    </message>
</context>
<context>
    <name>ExportToZipAction</name>
    <message>
        <source>Экспорт выбранных в .zip</source>
        <translation>Экспорт выбранных в .zip</translation>
    </message>
    <message>
        <source>Отметьте файлы для экспорта!</source>
        <translation>Отметьте файлы для экспорта!</translation>
    </message>
    <message>
        <source>Нет выбранных файлов!</source>
        <translation>Нет выбранных файлов!</translation>
    </message>
    <message>
        <source>Экспорт в .ZIP</source>
        <translation>Экспорт в .ZIP</translation>
    </message>
    <message>
        <source>Архив</source>
        <translation>Архив</translation>
    </message>
    <message>
        <source>These records could not be found:</source>
        <translation>Эти записи не найдены:</translation>
    </message>
    <message>
        <source>The archive cannot replace a file of an exported record:</source>
        <translation>Архив не может заменить файл экспортируемой записи:</translation>
    </message>
    <message>
        <source>Writing the archive…</source>
        <translation>Запись архива…</translation>
    </message>
    <message>
        <source>The archive could not be written:</source>
        <translation>Не удалось записать архив:</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is being recorded. It can be exported once the recording has stopped.</source>
        <translation>Идёт запись «%1». Её можно будет экспортировать после остановки записи.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is being recorded and is left out of the archive.</source>
        <translation>Идёт запись «%1»: она не войдёт в архив.</translation>
    </message>
    <message>
        <source>The archive holds the records without these files: they are not files of the records and are not read.</source>
        <translation>Архив содержит записи без этих файлов: это не файлы записей, программа их не читает.</translation>
    </message>
</context>
<context>
    <name>FailedLines</name>
    <message>
        <source>The same reason for all of them: %1</source>
        <translation>Причина у всех одна: %1</translation>
    </message>
</context>
<context>
    <name>FilenameDialog</name>
    <message>
        <source>Ок</source>
        <translation>Ок</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Задайте непустое имя папки</source>
        <translation>Задайте непустое имя папки</translation>
    </message>
    <message>
        <source>Название папки не может быть пустым</source>
        <translation>Название папки не может быть пустым</translation>
    </message>
    <message>
        <source>The name must not begin with "." and must not begin or end with a space</source>
        <translation>Имя не может начинаться с точки, а также начинаться или заканчиваться пробелом</translation>
    </message>
    <message>
        <source>Invalid name</source>
        <translation>Недопустимое имя</translation>
    </message>
    <message>
        <source>Задайте уникальное имя для папки</source>
        <translation>Задайте уникальное имя для папки</translation>
    </message>
    <message>
        <source>Папка с таким именем уже существует</source>
        <translation>Папка с таким именем уже существует</translation>
    </message>
</context>
<context>
    <name>GraphicMenu</name>
    <message>
        <source>Время</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>Номер отсчёта</source>
        <translation>Номер отсчёта</translation>
    </message>
    <message>
        <source>Величины сигналов</source>
        <translation>Величины сигналов</translation>
    </message>
    <message>
        <source>Величина сигнала</source>
        <translation>Величина сигнала</translation>
    </message>
    <message>
        <source>mkV</source>
        <translation>мкВ</translation>
    </message>
    <message>
        <source>Подвинуть этот R-пик</source>
        <translation>Подвинуть этот R-пик</translation>
    </message>
    <message>
        <source>Тактильно (нажмите на график правой кнопкой ещё раз)</source>
        <translation>Тактильно (нажмите на график правой кнопкой ещё раз)</translation>
    </message>
    <message>
        <source>Вправо на 1 мс</source>
        <translation>Вправо на 1 мс</translation>
    </message>
    <message>
        <source>Вправо на 5 мс</source>
        <translation>Вправо на 5 мс</translation>
    </message>
    <message>
        <source>Вправо на 10 мс</source>
        <translation>Вправо на 10 мс</translation>
    </message>
    <message>
        <source>Влево на 1 мс</source>
        <translation>Влево на 1 мс</translation>
    </message>
    <message>
        <source>Влево на 5 мс</source>
        <translation>Влево на 5 мс</translation>
    </message>
    <message>
        <source>Влево на 10 мс</source>
        <translation>Влево на 10 мс</translation>
    </message>
    <message>
        <source>Удалить этот R-пик</source>
        <translation>Удалить этот R-пик</translation>
    </message>
    <message>
        <source>Добавить новый R-пик</source>
        <translation>Добавить новый R-пик</translation>
    </message>
    <message>
        <source>или левой кнопкой мыши + ALT на клавиатуре</source>
        <translation>или левой кнопкой мыши + ALT на клавиатуре</translation>
    </message>
</context>
<context>
    <name>PageAmbrelViewRecord</name>
    <message>
        <source>The settings file of the record was not read:
%1

The record opens with its samples only and its R peaks found afresh, without the peaks, segments, filters and notes of that file. Nothing is written at that name while it stands there: changes to the record are not saved.</source>
        <translation>Файл настроек записи не прочитан:
%1

Запись открыта только с отсчётами сигнала и заново найденными R-пиками, без пиков, сегментов, фильтров и заметок из этого файла. Пока это стоит под тем именем, туда ничего не записывается: изменения записи не сохраняются.</translation>
    </message>
    <message>
        <source>%1 The record is shown with its samples only and its R peaks found afresh. Nothing is written at that name while it stands there: changes to the record are not saved.</source>
        <translation>%1 Запись показана только с отсчётами сигнала и заново найденными R-пиками. Пока это стоит под тем именем, туда ничего не записывается: изменения записи не сохраняются.</translation>
    </message>
    <message>
        <source>%1 The pulse ranges are computed afresh and not written at that name while it stands there.</source>
        <translation>%1 Диапазоны пульса рассчитаны заново и не записываются под тем именем, пока это стоит там.</translation>
    </message>
    <message>
        <source>The record was closed meanwhile; nothing was written.</source>
        <translation>Запись тем временем была закрыта; файл не сохранён.</translation>
    </message>
    <message>
        <source>The record has no unsaved signal changes.</source>
        <translation>В записи нет несохранённых изменений сигнала.</translation>
    </message>
    <message>
        <source>Export to TDF</source>
        <translation>Экспорт в TDF</translation>
    </message>
    <message>
        <source>RR intervals to Excel</source>
        <translation>RR-интервалы в Excel</translation>
    </message>
    <message>
        <source>Signal to PDF</source>
        <translation>Сигнал в PDF</translation>
    </message>
    <message>
        <source>Отчёт в PDF</source>
        <translation>Отчёт в PDF</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>Пересчитать</source>
        <translation>Пересчитать</translation>
    </message>
    <message>
        <source>Save changes</source>
        <translation>Сохранить изменения</translation>
    </message>
    <message>
        <source>Пересчёт</source>
        <translation>Пересчёт</translation>
    </message>
    <message>
        <source>Рассматриваемые RR-интервалы с</source>
        <translation>Рассматриваемые RR-интервалы с</translation>
    </message>
    <message>
        <source>Recalc</source>
        <translation>Пересчитать</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Каналы</translation>
    </message>
    <message>
        <source>ch</source>
        <translation>к</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Гц</translation>
    </message>
    <message>
        <source>Sampling rate</source>
        <translation>Частота дискретизации</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Длительность</translation>
    </message>
    <message>
        <source>second(s)</source>
        <translation>сек.</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>Фильтры</translation>
    </message>
    <message>
        <source>File does not exist</source>
        <translation>Файл не существует</translation>
    </message>
    <message>
        <source>File could not be open</source>
        <translation>Файл не удалось открыть</translation>
    </message>
    <message>
        <source>EDF/BDF file</source>
        <translation>Файл EDF/BDF</translation>
    </message>
    <message>
        <source>Text Data File</source>
        <translation>Текстовый файл данных</translation>
    </message>
    <message>
        <source>Open EDF or BDF file</source>
        <translation>Открыть файл EDF или BDF</translation>
    </message>
    <message>
        <source>Внимание!</source>
        <translation>Внимание!</translation>
    </message>
    <message>
        <source>Этот файл будет сконвертирован в EDF.&#xd;
Продолжить?</source>
        <translation>Этот файл будет сконвертирован в EDF.&#xd;
Продолжить?</translation>
    </message>
    <message>
        <source>Conversion error for file:</source>
        <translation>Ошибка конвертации файла:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Copy this file to the records directory?</source>
        <translation>Скопировать этот файл в папку записей?</translation>
    </message>
    <message>
        <source>Otherwise it will be viewed just this time</source>
        <translation>Иначе он будет открыт только для просмотра</translation>
    </message>
    <message>
        <source>The file could not be copied to:</source>
        <translation>Не удалось скопировать файл в:</translation>
    </message>
    <message>
        <source>Все пики, расставленные вручную, будут потеряны.&#xd;
Продолжить?</source>
        <translation>Все пики, расставленные вручную, будут потеряны.&#xd;
Продолжить?</translation>
    </message>
    <message>
        <source>Text Data Format (TDF)</source>
        <translation>Текстовый формат данных (TDF)</translation>
    </message>
    <message>
        <source>Error converting EDF to TDF</source>
        <translation>Ошибка преобразования EDF в TDF</translation>
    </message>
    <message>
        <source>The written file is incomplete.</source>
        <translation>Записанный файл неполон.</translation>
    </message>
    <message>
        <source>Export PDF</source>
        <translation>Экспорт PDF</translation>
    </message>
    <message>
        <source>%1 is a file of the record. Choose another name.</source>
        <translation>%1 — файл записи. Выберите другое имя.</translation>
    </message>
    <message>
        <source>The PDF file could not be written:
%1</source>
        <translation>Не удалось записать файл PDF:
%1</translation>
    </message>
    <message>
        <source>Сохранение изменений</source>
        <translation>Сохранение изменений</translation>
    </message>
    <message>
        <source>Нажмите 'Сохранить', чтобы внести изменения в открытый файл
(все данные этого файла будут безвозвратно перезаписаны)

Нажмите 'Сохранить как' для выбора нового имени файла</source>
        <translation>Нажмите 'Сохранить', чтобы внести изменения в открытый файл
(все данные этого файла будут безвозвратно перезаписаны)

Нажмите 'Сохранить как' для выбора нового имени файла</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>Сохранить как</translation>
    </message>
    <message>
        <source>EDF Files (*.edf *.bdf)</source>
        <translation>Файлы EDF (*.edf *.bdf)</translation>
    </message>
    <message>
        <source>Ошибка сохранения</source>
        <translation>Ошибка сохранения</translation>
    </message>
    <message>
        <source>The filters could not be applied: the filtered copy of the record could not be written in the folder:
%1
%2

The record is shown unfiltered.</source>
        <translation>Фильтры не применены: не удалось записать отфильтрованную копию записи в папку:
%1
%2

Запись показана без фильтров.</translation>
    </message>
    <message>
        <source>The segments of the record were not changed:
%1

%2</source>
        <translation>Отрезки записи не изменены:
%1

%2</translation>
    </message>
    <message>
        <source>Segments</source>
        <translation>Отрезки</translation>
    </message>
    <message>
        <source>Being recorded: shown as recorded when it was opened, read-only. Its R peaks are found once the recording has stopped.</source>
        <translation>Идёт запись: показано записанное к моменту открытия, только для просмотра. R-пики будут найдены после остановки записи.</translation>
    </message>
    <message>
        <source>The settings file of the record was changed by another program after it was read here; nothing was saved. Open the record again to save its changes.</source>
        <translation>После чтения здесь файл настроек записи был изменён другой программой; ничего не сохранено. Откройте запись снова, чтобы сохранить изменения.</translation>
    </message>
    <message>
        <source>The record was saved. Its settings file was changed by another program meanwhile and is kept as that program wrote it:
%1</source>
        <translation>Запись сохранена. Тем временем её файл настроек был изменён другой программой и остаётся таким, каким его записала та программа:
%1</translation>
    </message>
    <message>
        <source>The segments of the record were not changed: %1</source>
        <translation>Отрезки записи не изменены: %1</translation>
    </message>
    <message>
        <source>Then open the record again and change its segments.</source>
        <translation>Затем откройте запись снова и измените её отрезки.</translation>
    </message>
    <message>
        <source>Then change the segments again.</source>
        <translation>Затем измените отрезки ещё раз.</translation>
    </message>
    <message>
        <source>Nothing is written at that name while it stands there.</source>
        <translation>Пока это находится под тем именем, туда ничего не записывается.</translation>
    </message>
    <message>
        <source>The changes to the record are not saved: %1.

%2</source>
        <translation>Изменения записи не сохранены: %1.

%2</translation>
    </message>
    <message>
        <source>Saved in %1: %2.</source>
        <translation>Сохранено в %1: %2.</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 и %2</translation>
    </message>
    <message>
        <source>The record cannot be saved in place: %1</source>
        <translation>Запись нельзя сохранить на прежнем месте: %1</translation>
    </message>
    <message>
        <source>Not saved: %1.</source>
        <translation>Не сохранено: %1.</translation>
    </message>
    <message>
        <source>&quot;Save as&quot; writes the record with these changes to a new file of your choice.</source>
        <translation>«Сохранить как» запишет запись с этими изменениями в новый файл, который вы выберете.</translation>
    </message>
    <message>
        <source>%1 is gone from its folder: another program moved or removed it after it was opened here.</source>
        <translation>Файла %1 больше нет в его папке: другая программа переместила или удалила его после того, как он был открыт здесь.</translation>
    </message>
</context>
<context>
    <name>OverallTable</name>
    <message>
        <source>Mean (average)</source>
        <translation>Среднее значение</translation>
    </message>
    <message>
        <source>Dispersion</source>
        <translation>Дисперсия</translation>
    </message>
    <message>
        <source>Standard deviation</source>
        <translation>Стандартное отклонение</translation>
    </message>
</context>
<context>
    <name>RRIntervalExport</name>
    <message>
        <source>Exporting the statistics...</source>
        <translation>Экспорт статистики...</translation>
    </message>
    <message>
        <source>Save RR-intervals</source>
        <translation>Сохранить RR-интервалы</translation>
    </message>
    <message>
        <source>Spreadsheet</source>
        <translation>Электронная таблица</translation>
    </message>
    <message>
        <source>CSV</source>
        <translation>CSV</translation>
    </message>
    <message>
        <source>%1 is a file of the record %2. Choose another name for the export.</source>
        <translation>%1 — файл записи %2. Выберите другое имя для экспорта.</translation>
    </message>
    <message>
        <source>Export error</source>
        <translation>Ошибка экспорта</translation>
    </message>
    <message>
        <source>No valid experiment</source>
        <translation>Нет ни одной доступной записи</translation>
    </message>
    <message>
        <source>File does not exist</source>
        <translation>Файл не существует</translation>
    </message>
    <message>
        <source>Something wrong with</source>
        <translation>Не удаётся прочитать запись</translation>
    </message>
    <message>
        <source>Cannot save file</source>
        <translation>Не удаётся сохранить файл</translation>
    </message>
</context>
<context>
    <name>StagedPdf</name>
    <message>
        <source>The PDF document could not be finished.</source>
        <translation>Не удалось завершить документ PDF.</translation>
    </message>
    <message>
        <source>The PDF file holds %1 of the %2 bytes written.</source>
        <translation>Файл PDF содержит %1 из %2 записанных байт.</translation>
    </message>
    <message>
        <source>The file is no PDF document.</source>
        <translation>Файл не является документом PDF.</translation>
    </message>
    <message>
        <source>The PDF document is incomplete.</source>
        <translation>Документ PDF неполон.</translation>
    </message>
</context>
<context>
    <name>XlsxDocument</name>
    <message>
        <source>No file name was given.</source>
        <translation>Имя файла не задано.</translation>
    </message>
    <message>
        <source>The folder %1 does not exist.</source>
        <translation>Папка %1 не существует.</translation>
    </message>
    <message>
        <source>The workbook could not be begun.</source>
        <translation>Не удалось начать запись книги.</translation>
    </message>
    <message>
        <source>The workbook could not be written.</source>
        <translation>Не удалось записать книгу.</translation>
    </message>
    <message>
        <source>The written file is no complete workbook.</source>
        <translation>Записанный файл не является полной книгой.</translation>
    </message>
    <message>
        <source>The part %1 of the written workbook is incomplete.</source>
        <translation>Часть %1 записанной книги неполна.</translation>
    </message>
</context>
<context>
    <name>RecordInProgress</name>
    <message>
        <source>&quot;%1&quot; is being recorded by another program. Until the recording has stopped, its files and the folders that hold them cannot be changed.</source>
        <translation>Другая программа ведёт запись «%1». Пока запись не остановлена, её файлы и папки, в которых они лежат, изменить нельзя.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is being recorded. Until the recording has stopped, its files and the folders that hold them cannot be changed.</source>
        <translation>Идёт запись «%1». Пока запись не остановлена, её файлы и папки, в которых они лежат, изменить нельзя.</translation>
    </message>
</context>
<context>
    <name>PostProcessingSettings</name>
    <message>
        <source>HPF %1 Hz, LPF %2 Hz, BSF %3 Hz, scale %4</source>
        <translation>ФВЧ %1 Гц, ФНЧ %2 Гц, ПФ %3 Гц, масштаб %4</translation>
    </message>
    <message>
        <source>The record %1 was changed by another program after a save of its filters was cut short: its data are neither those from before the save nor the saved ones. It opens with the filters of the saved record. Set the filters again as its data need them:

Before the save (filters still to apply): %2
Saved (filters in the data): %3</source>
        <translation>Запись %1 была изменена другой программой после того, как сохранение её фильтров было прервано: её данные не совпадают ни с данными до сохранения, ни с сохранёнными. Она открывается с фильтрами сохранённой записи. Установите фильтры заново так, как того требуют её данные:

До сохранения (фильтры ещё не применены): %2
Сохранённая (фильтры уже в данных): %3</translation>
    </message>
    <message>
        <source>It is the settings file of its record: the record&apos;s name followed by &quot;.settings&quot;, for which the record&apos;s name leaves no room. The record&apos;s settings and the changes made to them (peaks, segments, filters, subject) are not saved while the record keeps this name. Rename the record to a shorter name in the records tree, then open it again.</source>
        <translation>Это файл настроек записи: имя записи с окончанием «.settings», для которого имя записи не оставляет места. Настройки записи и изменения в них (пики, отрезки, фильтры, испытуемый) не сохраняются, пока у записи это имя. Переименуйте запись в дереве записей, дав ей более короткое имя, и откройте её снова.</translation>
    </message>
</context>
<context>
    <name>BackgroundWork</name>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Stopping after this one...</source>
        <translation>Остановка после текущей...</translation>
    </message>
    <message numerus="yes">
        <source>%n more after this one</source>
        <translation>
            <numerusform>Ещё %n после текущей</numerusform>
            <numerusform>Ещё %n после текущей</numerusform>
            <numerusform>Ещё %n после текущей</numerusform>
        </translation>
    </message>
</context>
</TS>
