// How the main window opens the report windows (menu items N_akt, N_repttn, N_arxiv, N_journal).
#pragma once

namespace zire::reports {

// "Отчеты" → "Акт приемки".
void show_acceptance_act();
// "Отчеты" → "Отчеты по заданиям".
void show_task_report();
// "Архивация".
void show_archiving();
// "Установки" → "Журнал изменений", after the password.
void show_journal();

} // namespace zire::reports
