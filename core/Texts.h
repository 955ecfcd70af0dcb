// The console texts of the dialogue, one catalogue: what the dialogue and
// the conversion say, and what the companion programs quote of it. UTF-8;
// Console.h says them in the console's encoding. A sentence that others
// quote stands alone, without the blanks and line ends the dialogue says
// around it; %s marks where a file's name goes (the dialogue's message of an
// output it cannot write names none).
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

}  // namespace kvadrix::texts
