#pragma once
// Resources of the plot tests (beside the tool's own templates).
#define IDD_PLOT_HOST 30100
#define IDC_PLOT_HOST_GRAPH 30101
#define IDC_PLOT_HOST_BITMAP_DRAW 30102
#define IDC_PLOT_HOST_TRANSPARENT 30103
#define IDC_PLOT_HOST_NONE 30104
#define IDB_PLOT_WHITE_RED 30110
#define IDB_PLOT_WHITE_BLUE 30111
