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
    <name>DeviationChart</name>
    <message>
        <source>Deviation</source>
        <translation>Распределение</translation>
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
    <message>
        <source>Remove records</source>
        <translation>Удаление записей</translation>
    </message>
    <message>
        <source>These files could not be moved to the trash:</source>
        <translation>Эти файлы не удалось переместить в корзину:</translation>
    </message>
    <message>
        <source>Отрезок</source>
        <translation>Отрезок</translation>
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
    <name>Experiment</name>
    <message>
        <source>Отрезок</source>
        <translation>Отрезок</translation>
    </message>
    <message>
        <source>No channels!</source>
        <translation>Нет каналов!</translation>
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
    <name>RizevuCore</name>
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
</context>
<context>
    <name>Generic</name>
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
    <message>
        <source>Filename</source>
        <translation>Имя файла</translation>
    </message>
</context>
<context>
    <name>Generic</name>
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
</TS>
