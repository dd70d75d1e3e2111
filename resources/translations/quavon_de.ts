<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>Accessibility</name>
    <message>
        <source> wet</source>
        <translation> Wet</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frequenz</translation>
    </message>
    <message>
        <source>Gate</source>
        <translation>Gate</translation>
    </message>
    <message>
        <source>Mix</source>
        <translation>Mischung</translation>
    </message>
    <message>
        <source>Export length in seconds</source>
        <translation>Exportlänge in Sekunden</translation>
    </message>
    <message>
        <source>Export length</source>
        <translation>Exportlänge</translation>
    </message>
    <message>
        <source>One second longer</source>
        <translation>Eine Sekunde länger</translation>
    </message>
    <message>
        <source>One second shorter</source>
        <translation>Eine Sekunde kürzer</translation>
    </message>
    <message>
        <source>Gate level</source>
        <translation>Gate-Pegel</translation>
    </message>
    <message>
        <source>Wet share</source>
        <translation>Wet-Anteil</translation>
    </message>
    <message>
        <source>Dry share</source>
        <translation>Dry-Anteil</translation>
    </message>
    <message>
        <source>Input file</source>
        <translation>Eingabedatei</translation>
    </message>
    <message>
        <source>Input file length</source>
        <translation>Länge der Eingabedatei</translation>
    </message>
    <message>
        <source>Play lamp</source>
        <translation>Abspielanzeige</translation>
    </message>
    <message>
        <source>Preview lamp</source>
        <translation>Vorhöranzeige</translation>
    </message>
    <message>
        <source>Previewing</source>
        <translation>Vorhören läuft</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>Abspielen läuft</translation>
    </message>
    <message>
        <source>Frequency in hertz</source>
        <translation>Frequenz in Hertz</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Test tones and a level-keyed gate for WAV recordings, in one window.
The standard options of Qt applications, such as -platform NAME and
-display DISPLAY, choose the window system.</source>
        <translation>Testtöne und ein pegelgesteuertes Gate für WAV-Aufnahmen, in einem Fenster.
Die Standardoptionen von Qt-Anwendungen wie -platform NAME und
-display DISPLAY wählen das Fenstersystem.</translation>
    </message>
    <message>
        <source>Shows this help and ends.</source>
        <translation>Zeigt diese Hilfe an und beendet das Programm.</translation>
    </message>
    <message>
        <source>Shows the version and ends.</source>
        <translation>Zeigt die Version an und beendet das Programm.</translation>
    </message>
    <message>
        <source>A WAV recording to take as the input, as if chosen with Select...</source>
        <translation>Eine WAV-Aufnahme als Eingabe, als wäre sie mit „Wählen...“ geladen worden.</translation>
    </message>
    <message>
        <source>Only one file can be taken as the input.</source>
        <translation>Es kann nur eine Eingabedatei angegeben werden.</translation>
    </message>
    <message>
        <source>The file&apos;s name is empty.</source>
        <translation>Der Dateiname ist leer.</translation>
    </message>
    <message>
        <source>file</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>[file]</source>
        <translation>[Datei]</translation>
    </message>
    <message>
        <source>Copyright (c) 2026 The Quavon developers.
Released under the MIT licence.</source>
        <translation>Copyright (c) 2026 die Quavon-Entwickler.
Veröffentlicht unter der MIT-Lizenz.</translation>
    </message>
</context>
<context>
    <name>FrequencyText</name>
    <message>
        <source>Sorry frequency must be between 1 and 5000 Hz.</source>
        <translation>Die Frequenz muss leider zwischen 1 und 5000 Hz liegen.</translation>
    </message>
    <message>
        <source>, sounds at %1 Hz</source>
        <translation>, klingt mit %1 Hz</translation>
    </message>
</context>
<context>
    <name>Layout100</name>
    <message>
        <source>Here&apos;s zeb 411...</source>
        <translation>Alles über zeb...</translation>
    </message>
    <message>
        <source>quavon - 0.99b</source>
        <translation>quavon - 0.99b</translation>
    </message>
    <message>
        <source>Made by the Quavon developers.</source>
        <translation>Von den Quavon-Entwicklern.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Yo yo yo! quavon is here to serve all your modulation needs. It&apos;s got two seperate parts: the oscillator and the modulator.</source>
        <translation>Yo yo yo! quavon erfüllt jeden Modulationswunsch. Es hat zwei getrennte Teile: Oszillator und Modulator.</translation>
    </message>
    <message>
        <source>The oscillator part lets you play and export a waveform while the modulator lets you modulate a wave file with that waveform. </source>
        <translation>Der Oszillator spielt und exportiert eine Wellenform, der Modulator moduliert damit eine Wave-Datei. </translation>
    </message>
    <message>
        <source>Tell us what you make with it and what it should do next: every comment helps the next version.</source>
        <translation>Was entsteht damit, was soll es als Nächstes können? Jede Rückmeldung hilft der nächsten Version.</translation>
    </message>
</context>
<context>
    <name>Layout102</name>
    <message>
        <source>Quavon</source>
        <translation>Quavon</translation>
    </message>
    <message>
        <source>Sine</source>
        <translation>Sinus</translation>
    </message>
    <message>
        <source>Sawtooth</source>
        <translation>Sägezahn</translation>
    </message>
    <message>
        <source>Square</source>
        <translation>Rechteck</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>&amp;Play</source>
        <translation>&amp;Abspielen</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>&amp;Exportieren...</translation>
    </message>
    <message>
        <source>&amp;Modulate...</source>
        <translation>&amp;Modulieren...</translation>
    </message>
    <message>
        <source>Secs.</source>
        <translation>Sek.</translation>
    </message>
    <message>
        <source>Oscillator Parameters</source>
        <translation>Oszillatorparameter</translation>
    </message>
    <message>
        <source>Frequency:</source>
        <translation>Frequenz:</translation>
    </message>
    <message>
        <source>100.0 Hz</source>
        <translation>100.0 Hz</translation>
    </message>
    <message>
        <source>Modulation Parameters</source>
        <translation>Modulationsparameter</translation>
    </message>
    <message>
        <source>Gate</source>
        <translation>Gate</translation>
    </message>
    <message>
        <source>0.0 dB</source>
        <translation>0.0 dB</translation>
    </message>
    <message>
        <source>Wet</source>
        <translation>Wet</translation>
    </message>
    <message>
        <source>50 %</source>
        <translation>50 %</translation>
    </message>
    <message>
        <source>Dry</source>
        <translation>Dry</translation>
    </message>
    <message>
        <source>Triangle</source>
        <translation>Dreieck</translation>
    </message>
    <message>
        <source>Pulse</source>
        <translation>Puls</translation>
    </message>
    <message>
        <source>Noise</source>
        <translation>Rauschen</translation>
    </message>
    <message>
        <source>P&amp;review</source>
        <translation>&amp;Vorhören</translation>
    </message>
    <message>
        <source>&amp;Select...</source>
        <translation>&amp;Wählen...</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Input File</source>
        <translation>Eingabe</translation>
    </message>
    <message>
        <source>E&amp;xact pitch</source>
        <translation>E&amp;xakte Tonhöhe</translation>
    </message>
</context>
<context>
    <name>Layout161</name>
    <message>
        <source>Boring...</source>
        <translation>Langweilig...</translation>
    </message>
</context>
<context>
    <name>LevelView</name>
    <message>
        <source>Input level</source>
        <translation>Eingangspegel</translation>
    </message>
    <message>
        <source>Select... a recording to see where the gate opens</source>
        <translation>Mit „Wählen...“ eine Aufnahme laden, um zu sehen, wo das Gate öffnet</translation>
    </message>
    <message>
        <source>Reading the recording&apos;s levels... %1 %</source>
        <translation>Die Pegel der Aufnahme werden gelesen... %1 %</translation>
    </message>
    <message>
        <source>%1 % of the samples open the gate at %2 dB (%3 of %4)</source>
        <translation>%1 % der Samples öffnen das Gate bei %2 dB (%3 von %4)</translation>
    </message>
    <message>
        <source>The recording changed while it was read: Select... it again</source>
        <translation>Die Aufnahme hat sich beim Lesen geändert – bitte mit „Wählen...“ neu laden</translation>
    </message>
    <message>
        <source>The recording is no longer there: Select... it again</source>
        <translation>Die Aufnahme ist nicht mehr da – bitte mit „Wählen...“ neu laden</translation>
    </message>
    <message>
        <source>The recording could not be read: Select... it again</source>
        <translation>Die Aufnahme ließ sich nicht lesen – bitte mit „Wählen...“ neu laden</translation>
    </message>
</context>
<context>
    <name>MainDialog</name>
    <message>
        <source>WAV Files (*.wav)</source>
        <translation>WAV-Dateien (*.wav)</translation>
    </message>
    <message>
        <source>Wave Files (*.wav)</source>
        <translation>Wave-Dateien (*.wav)</translation>
    </message>
    <message>
        <source>%1 secs</source>
        <translation>%1 Sek.</translation>
    </message>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>Mi&amp;nimieren</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>Message</name>
    <message>
        <source>Error in opening file.</source>
        <translation>Fehler beim Öffnen der Datei.</translation>
    </message>
    <message>
        <source>Error : Input file is not a valid WAV file.
</source>
        <translation>Fehler: Die Eingabedatei ist keine gültige WAV-Datei.
</translation>
    </message>
    <message>
        <source>Error : Input file must be a
44100 Hz, 16-bit, mono file.</source>
        <translation>Fehler: Die Eingabedatei muss eine
Mono-Datei mit 44100 Hz und 16 Bit sein.</translation>
    </message>
    <message>
        <source>Error in writing to file.</source>
        <translation>Fehler beim Schreiben der Datei.</translation>
    </message>
    <message>
        <source>Error in saving file.</source>
        <translation>Fehler beim Speichern der Datei.</translation>
    </message>
    <message>
        <source>Error : Input and output filenames are the same.

</source>
        <translation>Fehler: Eingabe- und Ausgabedatei sind dieselbe Datei.

</translation>
    </message>
    <message>
        <source>Sorry length must be between one
and sixty seconds.</source>
        <translation>Die Länge muss leider zwischen einer
und sechzig Sekunden liegen.</translation>
    </message>
    <message>
        <source>Can&apos;t initialize the sound output!
Sound Functions will be disabled.</source>
        <translation>Die Tonausgabe lässt sich nicht einrichten!
Die Tonfunktionen werden abgeschaltet.</translation>
    </message>
    <message>
        <source>Error! Could not create the sound buffer</source>
        <translation>Fehler! Der Tonpuffer konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>The sound output was lost!
The sound has stopped.</source>
        <translation>Die Tonausgabe ging verloren!
Der Ton wurde angehalten.</translation>
    </message>
    <message>
        <source>%1 Hz, %2-bit, 1 channel</source>
        <translation>%1 Hz, %2 Bit, 1 Kanal</translation>
    </message>
    <message>
        <source>%1 Hz, %2-bit, %3 channels</source>
        <translation>%1 Hz, %2 Bit, %3 Kanäle</translation>
    </message>
</context>
<context>
    <name>ModalBoxes</name>
    <message>
        <source>Too bad...</source>
        <translation>Schade...</translation>
    </message>
    <message>
        <source>Quavon</source>
        <translation>Quavon</translation>
    </message>
    <message>
        <source>Please enter a whole number.</source>
        <translation>Bitte eine ganze Zahl eingeben.</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>NoteMenu</name>
    <message>
        <source>C</source>
        <translation>C</translation>
    </message>
    <message>
        <source>C#</source>
        <translation>C#</translation>
    </message>
    <message>
        <source>D</source>
        <translation>D</translation>
    </message>
    <message>
        <source>D#</source>
        <translation>D#</translation>
    </message>
    <message>
        <source>E</source>
        <translation>E</translation>
    </message>
    <message>
        <source>F</source>
        <translation>F</translation>
    </message>
    <message>
        <source>F#</source>
        <translation>F#</translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>G#</source>
        <translation>G#</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>A#</source>
        <translation>A#</translation>
    </message>
    <message>
        <source>B</source>
        <translation>H</translation>
    </message>
</context>
<context>
    <name>Profile</name>
    <message>
        <source>%1 is not a regular file: the settings are neither read from it nor saved to it.</source>
        <translation>%1 ist keine reguläre Datei: Die Einstellungen werden weder daraus gelesen noch darin gespeichert.</translation>
    </message>
</context>
<context>
    <name>Reason</name>
    <message>
        <source>No samples in the file</source>
        <translation>Die Datei enthält keine Samples</translation>
    </message>
    <message>
        <source>Too long</source>
        <translation>Zu lang</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>Keine reguläre Datei</translation>
    </message>
    <message>
        <source>the file became shorter while it was read</source>
        <translation>Die Datei wurde während des Lesens kürzer</translation>
    </message>
    <message>
        <source>the file was moved or replaced while it was opened</source>
        <translation>Die Datei wurde beim Öffnen verschoben oder ersetzt</translation>
    </message>
    <message>
        <source>the file was moved or replaced while it was written</source>
        <translation>Die Datei wurde beim Schreiben verschoben oder ersetzt</translation>
    </message>
    <message>
        <source>%1; the old contents could not be put back (%2) and are lost</source>
        <translation>%1; der alte Inhalt konnte nicht wiederhergestellt werden (%2) und ist verloren</translation>
    </message>
    <message>
        <source>%1; the old contents could not be put back (%2) and are kept in %3</source>
        <translation>%1; der alte Inhalt konnte nicht wiederhergestellt werden (%2) und ist in %3 gesichert</translation>
    </message>
    <message>
        <source>The sound output is not open.</source>
        <translation>Die Tonausgabe ist nicht geöffnet.</translation>
    </message>
    <message>
        <source>There is no sound buffer.</source>
        <translation>Es gibt keinen Tonpuffer.</translation>
    </message>
    <message>
        <source>A sound buffer of %1 samples is not possible.</source>
        <translation>Ein Tonpuffer von %1 Samples ist nicht möglich.</translation>
    </message>
    <message>
        <source>Not enough memory: the buffer needs %1, and %2 are free.</source>
        <translation>Nicht genug Speicher: Der Puffer braucht %1, frei sind %2.</translation>
    </message>
    <message>
        <source>SDL: the output stream of %1 was disconnected.</source>
        <translation>SDL: Der Ausgabestrom von %1 wurde getrennt.</translation>
    </message>
    <message>
        <source>libSDL2-2.0.so.0 has no %1</source>
        <translation>libSDL2-2.0.so.0 enthält kein %1</translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>no display could be reached, so Quavon cannot open its window.</source>
        <translation>kein Display erreichbar, daher kann Quavon sein Fenster nicht öffnen.</translation>
    </message>
    <message>
        <source>Try &apos;quavon --help&apos;.</source>
        <translation>Mehr dazu: &apos;quavon --help&apos;.</translation>
    </message>
</context>
<context>
    <name>Strings</name>
    <message>
        <source>&amp;About Vell...</source>
        <translation>Ü&amp;ber Vell...</translation>
    </message>
</context>
</TS>
