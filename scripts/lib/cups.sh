# Starts the CUPS daemon when it is not running and creates PDF queues: the test queues, or the
# ones named (start_cups Receipt:A4 Kitchen:A4 ...).
# Queue name -> default paper. Jobs land as PDFs in the printing user's ~/PDF.
SAMPLE_SHOP_QUEUES=(Receipt:A4 Kitchen:A4 Bar:A4 Order:A4)
TEST_QUEUES=(ZentovaA4:A4 ZentovaLetter:Letter "${SAMPLE_SHOP_QUEUES[@]}")

start_cups() {
  local queues=("$@")
  [ ${#queues[@]} -gt 0 ] || queues=("${TEST_QUEUES[@]}")
  if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
    as_root cupsd
    local i
    for i in $(seq 1 50); do
      lpstat -r 2>/dev/null | grep -q 'is running' && break
      sleep 0.2
    done
  fi
  local ppd
  ppd=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF/ {print $1; exit}')
  [ -n "$ppd" ] || ppd=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
  local q name paper
  for q in "${queues[@]}"; do
    name=${q%%:*}; paper=${q##*:}
    if ! lpstat -p "$name" >/dev/null 2>&1; then
      as_root lpadmin -p "$name" -v cups-pdf:/ -m "$ppd" -E
      as_root lpadmin -p "$name" -o PageSize="$paper" -o media="$paper"
    fi
  done
}
