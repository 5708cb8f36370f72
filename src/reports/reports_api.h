// How the main window opens the report windows (menu items N_akt, N_repttn, N_arxiv).
#pragma once

namespace zire::reports {

// "Отчеты" → "Акт приемки".
void show_acceptance_act();

} // namespace zire::reports
