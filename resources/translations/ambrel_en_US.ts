<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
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
</context>
<context>
    <name>Experiment</name>
    <message>
        <source>Отрезок</source>
        <translation>Segment</translation>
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
</TS>
