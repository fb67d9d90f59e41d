<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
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
        <translation>Общие</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>Фильтры</translation>
    </message>
    <message>
        <source>RRDetector</source>
        <translation>Детектор RR</translation>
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
</TS>
