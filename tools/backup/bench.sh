#!/usr/bin/env bash
# Times zire-backup (backup and check) against a bare `gbak -b` of the same
# database in the same run: a year of 3500 completed tasks of 20 tank cars
# (70 000 cars, the report benchmark's data). Usage: tools/backup/bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
runs="${2:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
db="$work/Zire.gdb"
"$build/zire-setup" --database "$db" >/dev/null
isql-fb -q -b -ch UTF8 "$db" -user SYSDBA <<'SQL'
insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Бензин АИ-92','0092',0);
insert into POSTAV(KODSEND,NAMESEND,DEL) values(1,'Лукойл',0);
set term ^;
execute block as declare i integer = 0; declare d date; begin while (i < 3500) do begin
  d = dateadd(:i * 365 / 3500 day to date '2025-01-01');
  insert into TTN(KODP,KODMS,DATE1,TIME1,NUMTTN,KOL_TC,TIP_BD,FIO,PRIZN,KODSEND)
  values(1,1,:d,'10:15:00',:i+1,20,1,'Иванов И.И.',3,-1);
  insert into TTN_TC(NUMTTN,KODNP,NUM_TC,TIP_TC,PRIZN_TC,DATE1,TIME1,DD,MM,YYYY,HH,NN,HF,HW,T,P,V,M,
    NUMTIP_TC,NUM_PK,H_NAK,T_NAK,P_NAK,M_NAK,PLOMBA,V1,M1,VW,POG_PROC,POG_M,PRIZ_HW,PRIZ_P,P_20,KODSEND,
    N_NAKLAD,NUMZ,DATEZ,TIMEZ)
  select :i+1,1,lpad(c.n,8,'0'),'66',2,:d,'12:00:00',1,1,25,12,0,2850.5+c.n,0,15.5,745.2,80123.4+c.n,
    59707.9,1,'PS-1',2851,15,745,59800,'исправна',80123.4,59707.9,0,0.46,274.7,1,0,0,1,'N-'||(:i+1),c.n,:d,
    '12:00' from (select first 20 RDB$RELATION_ID as n from RDB$RELATIONS) c;
  i = i + 1; end end^
set term ;^
commit;
SQL
echo "tank cars: $(echo 'select count(*) from TTN_TC;' | isql-fb -q "$db" -user SYSDBA | awk 'NF==1 && $1 ~ /^[0-9]+$/')"
echo "database: $(stat -c %s "$db") bytes"
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# Wall seconds, and CPU seconds of the process and every child it waited for
# (gbak, and the embedded engine inside each): on a machine shared with
# others the CPU figures move less than the clock does.
timed() { /usr/bin/time -f "%e %U %S" -o "$work/time" "$@"; }
took() { awk '{print $1, $2 + $3}' "$work/time"; }
gw=() gc=() bw=() bc=()
for i in $(seq "$runs"); do
  rm -f "$work/bare.fbk"
  ISC_USER=SYSDBA ISC_PASSWORD=quietfrog timed gbak -b "$db" "$work/bare.fbk"
  read -r w c < <(took)
  gw+=("$w") gc+=("$c")
  mkdir -p "$work/to"; rm -f "$work/to"/*
  timed "$build/zire-backup" --database "$db" --to "$work/to" --keep 1 >"$work/out.txt"
  read -r w c < <(took)
  bw+=("$w") bc+=("$c")
  sleep 1  # one backup name per second
done
grep -E 'took|size' "$work/out.txt"
g=$(printf '%s\n' "${gw[@]}" | median) gcpu=$(printf '%s\n' "${gc[@]}" | median)
b=$(printf '%s\n' "${bw[@]}" | median) bcpu=$(printf '%s\n' "${bc[@]}" | median)
echo "gbak -b alone:          wall ${gw[*]} s (median $g), CPU ${gc[*]} s (median $gcpu)"
echo "zire-backup (checked):  wall ${bw[*]} s (median $b), CPU ${bc[*]} s (median $bcpu)"
echo "ratio: wall $(echo "scale=2; $b / $g" | bc), CPU $(echo "scale=2; $bcpu / $gcpu" | bc)"
