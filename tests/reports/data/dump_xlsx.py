# Prints every cell of the first worksheet of an .xlsx file, one per line:
#   CELL <address> <n|s> <value> <bold 0/1> <size> <align> <number format>   (tab-separated)
# then MERGE <range>, WIDTH <column> <width> and TITLE <title>.
import sys
import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None and not cell.has_style:
            continue
        kind = 'n' if isinstance(cell.value, (int, float)) else 's'
        value = '' if cell.value is None else (repr(float(cell.value)) if kind == 'n' else str(cell.value))
        print('\t'.join(['CELL', cell.coordinate, kind, value, '1' if cell.font.b else '0',
                         str(cell.font.sz), str(cell.alignment.horizontal), cell.number_format]))
for merged in sheet.merged_cells.ranges:
    print('MERGE\t' + str(merged))
for letter, dimension in sorted(sheet.column_dimensions.items()):
    if dimension.width:
        print('WIDTH\t%s\t%g' % (letter, dimension.width))
print('TITLE\t' + (book.properties.title or ''))
