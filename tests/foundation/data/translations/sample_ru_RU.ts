<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Sample</name>
    <message>
        <source>A finished text</source>
        <translation>Готовый текст</translation>
    </message>
    <message>
        <source>An unfinished text</source>
        <translation type="unfinished">Неготовый текст</translation>
    </message>
    <message numerus="yes">
        <source>%n records</source>
        <translation>
            <numerusform>%n запись</numerusform>
            <numerusform>%n записи</numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n файл</numerusform>
            <numerusform>%n файла</numerusform>
            <numerusform>%n файлов</numerusform>
        </translation>
    </message>
    <message>
        <source>First&#xd;
Second</source>
        <translation>Первая&#xd;
Вторая</translation>
    </message>
    <message>
        <source>A marked text</source>
        <translation>Отмеченный текст</translation>
    </message>
</context>
<context>
    <name>SampleReasons</name>
    <message>
        <source>%1 is a device, not a file.</source>
        <translation>%1 — устройство, а не файл.</translation>
    </message>
</context>
</TS>
