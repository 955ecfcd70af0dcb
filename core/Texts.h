// The console texts, one catalogue: what the dialogue and the conversion
// say, what the companion programs quote of it, and the companions' own
// texts, a section per program. UTF-8; Console.h says them in the console's
// encoding. A sentence that others quote stands alone, without the blanks
// and line ends the dialogue says around it; %s marks where a file's name or
// a value goes, in order (the dialogue's message of an output it cannot
// write names none).
#pragma once

namespace kvadrix::texts {

// --- the dialogue's questions, in their order
inline constexpr char kBanner[] =
    "\tПрограмма - декодировщик (The Kvadrix developers)\n\n"
    " - переводит UP-программу стоек НЕЙРОН,NS-420,2U32 в траекторию движения\n"
    "   центра фрезы для просмотра и редактирования в системах 'TRIVEL','ZOREN32'.\n"
    " ===============================================\n"
    "1)- Программу нельзя использовать, если ОКРУЖНОСТИ  не разбиты на четверти \n\tв UP-программе!!!\n"
    "2)-В CLDATЕ окружности описываются как SURFACE.(3).В редакторе видны только \n"
    " точки аппроксимации окружности!!! т.е. GOTO/X,Y,Z )\n"
    " ===============================================\n\n";
inline constexpr char kFilePrompt[] = "\nВВЕДИТЕ ИМЯ ВХОДНОГО ФАЙЛА (максимум 80 символов):...\n";
inline constexpr char kLegacyFilePrompt[] = "\nВВЕДИТЕ ИМЯ ВХОДНОГО ФАЙЛА:\n";
inline constexpr char kMachinePrompt[] =
    "\nВведите номер станка ЧПУ:\n\n"
    "        ВФ11-М8   (НЕЙРОН) -   1\n"
    "        FCQV-83NC (NS-720) -   2\n"
    "        MA655A3   (2U-32)  -   3\n"
    "\t        Номер станка = ";
inline constexpr char kToolPrompt[] = "Введите имя инструмента:\n";

// --- how a run ends
inline constexpr char kInputNotFound[] = "Входной файл не найден!";
inline constexpr char kInputUnreadable[] = "Ошибка чтения входного файла!";
inline constexpr char kOutputFailure[] = "Не может записать выходной файл %s!";
inline constexpr char kWritten[] = "Файл %s записан на диск!";
inline constexpr char kAnyKey[] = "Для продолжения нажмите любую клавишу!\n";

// --- a refused arc, told by the conversion with the block between
inline constexpr char kAttention[] = "Внимание!!!";
inline constexpr char kArcNotInQuarters[] = "Окружность не разбита на четверти!!!";
inline constexpr char kFileUnusable[] = "Полученный файл использовать нельзя!!!";

// --- kvadrix-batch: a file not converted, or converted, after "FILE: "; %s
// is a file's or folder's name as it was given
inline constexpr char kInputIsFolder[] = "Входной файл является каталогом!";
inline constexpr char kInputNotPermitted[] = "Нет прав на чтение входного файла!";
inline constexpr char kFolderMissing[] = "Выходной каталог %s не найден!";
inline constexpr char kFolderNotPermitted[] = "Нет прав на запись в выходной каталог %s!";
inline constexpr char kOutputIsFolder[] = "Выходной файл %s является каталогом!";
inline constexpr char kOutputNotPermitted[] = "Нет прав на запись выходного файла %s!";
inline constexpr char kDiskFull[] = "Нет места на диске для выходного файла %s!";
inline constexpr char kOutputTooLarge[] = "Выходной файл %s больше допустимого размера!";
inline constexpr char kOutputBusy[] = "Выходной файл %s занят другой программой!";
inline constexpr char kStandardOutputFailure[] = "Не может записать стандартный вывод!";
inline constexpr char kWrittenToStandardOutput[] = "Файл записан на стандартный вывод!";

// --- kvadrix-batch: files that cannot be converted together, after "FILE: "
inline constexpr char kSameOutput[] = "Выходной файл %s уже записывается для %s!";
inline constexpr char kReplacesInput[] = "Выходной файл %s заменил бы входной файл %s!";
inline constexpr char kStandardInputTwice[] = "Стандартный ввод назван дважды!";

// --- kvadrix-batch: the folder of -o when it takes no files, after "FOLDER: "
inline constexpr char kOutputDirMissing[] = "Выходной каталог не найден!";
inline constexpr char kOutputDirNotPermitted[] = "Нет прав на запись в выходной каталог!";

// --- kvadrix-batch: the progress line on a terminal: files done, files,
// megabytes written, time so far; then the time left
inline constexpr char kBatchProgress[] = "Готово %s из %s файлов, записано %s МБ, прошло %s";
inline constexpr char kBatchTimeLeft[] = ", осталось %s";

// --- kvadrix-plot: why a file is not a CLDATA file of Kvadrix's, after
// "FILE:LINE: " (or "FILE: " for the file as a whole); %s is a keyword, a
// number or a quoted text of the file. kPlotNotCldata follows the empty
// file's, the first line's and a long line's text, after ": ".
inline constexpr char kPlotNotCldata[] = "это не файл CLDATA, записанный Kvadrix";
inline constexpr char kPlotEmptyFile[] = "файл пуст";
inline constexpr char kPlotFileTooLarge[] = "файл больше %s МиБ: слишком велик, чтобы его рисовать";
// kvadrix-check --fix, after "FILE: ": a part program past the limit of a whole file.
inline constexpr char kFixFileTooLarge[] = "файл больше %s МиБ: слишком велик, чтобы его исправлять";
inline constexpr char kPlotFirstLine[] = "первая строка %s, а не \"3 3##\"";
inline constexpr char kPlotSecondLine[] = "второй строкой должна быть запись TOOLNO/, а не %s";
inline constexpr char kPlotSecondTool[] = "вторая запись TOOLNO/";
inline constexpr char kPlotTextAfterFini[] = "после FINI есть текст: %s";
inline constexpr char kPlotNoFini[] = "файл кончается без FINI: он обрезан или записан не Kvadrix";
inline constexpr char kPlotLongLine[] = "строка длиннее любой записи Kvadrix (больше %s символов)";
inline constexpr char kPlotArcWithoutPoints[] = "за записью SURFACE/ не идут записи GOTO/ ее дуги (следом идет %s)";
inline constexpr char kPlotUnknownRecord[] = "Kvadrix не пишет такой записи: %s";
inline constexpr char kPlotSurfaceAxis[] = "ось окружности SURFACE/ должна быть 0,0,1 или 0,0,-1";
inline constexpr char kPlotNegativeRadius[] = "радиус окружности SURFACE/ отрицательный";
inline constexpr char kPlotMoreNumbers[] = "в записи %s/ через запятую должно быть чисел: %s, а здесь больше";
inline constexpr char kPlotFewerNumbers[] = "в записи %s/ через запятую должно быть чисел: %s, а здесь %s";
inline constexpr char kPlotNotANumber[] = "в записи %s/ %s - не число в том виде, в каком его пишет Kvadrix";
inline constexpr char kPlotOutOfRange[] = "в записи %s/ число %s за пределами чисел, которые пишет Kvadrix";

// --- kvadrix-plot: the arcs that deserve a second look on standard error,
// the count after "FILE: ", each arc after "FILE:LINE: warning: ": G2 or
// G3, the centre, the radius, the closing point and its line (and how far it
// is off the circle)
inline constexpr char kPlotReviewCount[] = "дуг, на которые стоит взглянуть еще раз: %s";
inline constexpr char kPlotClosingOffCircle[] =
    "дуга %s с центром %s и радиусом %s: ее конечная точка %s (строка %s) отстоит от окружности на %s";
inline constexpr char kPlotArcWithoutApproximation[] =
    "дуга %s с центром %s и радиусом %s: перед ее конечной точкой %s (строка %s) нет ни одной точки "
    "аппроксимации; дуга больше четверти?";

// --- kvadrix-plot: the picture, and the name of a file of '-' in it and on the page
inline constexpr char kPlotStandardInput[] = "стандартный ввод";
inline constexpr char kPlotTitle[] = "%s — инструмент %s — точек: %s, дуг: %s";  // file, tool, counts
inline constexpr char kPlotTitleReview[] = ", на проверку: %s";
inline constexpr char kPlotStart[] = "начало";
inline constexpr char kPlotReviewLine[] = "строка %s";  // beside an arc to review: its SURFACE/ line
inline constexpr char kPlotScale[] = "%s мм";
inline constexpr char kPlotLegendPath[] = "путь";
inline constexpr char kPlotLegendArcPoints[] = "точки дуг";
inline constexpr char kPlotLegendCircles[] = "окружности SURFACE/";
inline constexpr char kPlotLegendReview[] = "на проверку (%s)";

// --- the machines by number (1 to 3) and their controllers, as the machine
// prompt names them
inline constexpr const char* kMachineNames[] = {"ВФ11-М8", "FCQV-83NC", "MA655A3"};
inline constexpr const char* kControllerNames[] = {"НЕЙРОН", "NS-720", "2U-32"};

// --- the machine profile: why a file of machines cannot be used, after
// "FILE:LINE: " (or "FILE: " for the file as a whole); %s is a key as the
// file writes it (machine.1.rapid.x) or a value of the file
inline constexpr char kProfileNotFound[] = "файл описания станков не найден";
inline constexpr char kProfileUnreadable[] = "файл описания станков не читается";
inline constexpr char kProfileSyntax[] = "это не файл TOML: %s";  // the TOML reader's own words follow
inline constexpr char kProfileUnknownKey[] = "неизвестный ключ %s";
inline constexpr char kProfileUnknownMachine[] = "нет станка с номером %s: в файле описывают станки 1, 2 и 3";
inline constexpr char kProfileNotATable[] = "%s должен быть таблицей";
inline constexpr char kProfileNotANumber[] = "значение %s должно быть числом";
inline constexpr char kProfileNotAString[] = "значение %s должно быть строкой";
inline constexpr char kProfileNotPositive[] = "значение %s должно быть больше нуля, а не %s";
inline constexpr char kProfileMinAboveMax[] = "%s = %s больше, чем %s = %s";
inline constexpr char kProfileUnknownShape[] =
    "форма инструмента %s = \"%s\" неизвестна: бывает \"flat\" (плоская), \"ball\" (сферическая) "
    "или \"corner\" (с радиусом на углу)";
inline constexpr char kProfileCornerTooLarge[] = "радиус на углу %s = %s больше половины диаметра %s = %s";
inline constexpr char kProfileCornerNotCorner[] = "%s задают только для формы \"corner\"";
inline constexpr char kProfileStockSideMissing[] = "в %s не задан %s: заготовку задают всеми шестью сторонами";
inline constexpr char kProfileStockEmpty[] = "%s = %s не меньше, чем %s = %s";
// No file of machines anywhere it is looked for: the files looked for, after ": ".
inline constexpr char kProfileNoneFound[] = "файл описания станков не найден, искали: %s";

// --- a value that a figure needs and the machine profile leaves unset; %s
// is an axis (X, Y, Z) or a tool's name. The key that sets it follows in
// brackets (kMissingKey).
inline constexpr char kMissingTravelMin[] = "не задана нижняя граница хода по %s";
inline constexpr char kMissingTravelMax[] = "не задана верхняя граница хода по %s";
inline constexpr char kMissingRapid[] = "не задана скорость ускоренного хода по %s";
inline constexpr char kMissingFeedLimit[] = "не задана наибольшая подача";
inline constexpr char kMissingSafeZ[] = "не задана безопасная высота Z";
inline constexpr char kMissingTool[] = "инструмента %s нет в таблице инструментов";
inline constexpr char kMissingToolDiameter[] = "не задан диаметр инструмента %s";
inline constexpr char kMissingToolShape[] = "не задана форма инструмента %s";
inline constexpr char kMissingCornerRadius[] = "не задан радиус на углу инструмента %s";
inline constexpr char kMissingKey[] = " (%s)";
// Not the profile's: a cutting move of the part program without a feed.
inline constexpr char kMissingFeed[] = "в программе не задана подача";

// --- the stock as a box, X<from>:<to>,Y<from>:<to>,Z<from>:<to>: a text that
// is none, and why (the texts after it, in place of its second %s); %s is the
// text, a part of it, an axis or a number
inline constexpr char kStockMalformed[] = "заготовка %s: %s; ее задают как X<от>:<до>,Y<от>:<до>,Z<от>:<до>";
inline constexpr char kStockNotARange[] = "%s - не размеры по оси: нужны буква X, Y или Z, число, двоеточие и число";
inline constexpr char kStockAxisMissing[] = "нет размеров по %s";
inline constexpr char kStockAxisTwice[] = "размеры по %s заданы дважды";
inline constexpr char kStockEmptyRange[] = "по %s начало %s не меньше конца %s";

// --- the machine options of the companions (--profile, --tool, --tool-diameter,
// --tool-shape) given a value they cannot take; %s is the value as typed
inline constexpr char kProfileNameEmpty[] = "пустое имя файла описания станков";
inline constexpr char kToolNameEmpty[] = "пустое имя инструмента";
inline constexpr char kToolDiameterBad[] = "диаметр инструмента - число больше нуля, а не '%s'";
inline constexpr char kToolShapeBad[] = "форма инструмента - flat, ball, corner или corner:R (R больше нуля), а не '%s'";
inline constexpr char kToolCornerTooLarge[] = "радиус на углу %s больше половины диаметра инструмента %s";

}  // namespace kvadrix::texts
