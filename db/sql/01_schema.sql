/* Tables of Zire.gdb, in the column order that the program's copies by
   position rely on ("insert into TTN_TC select ... from TTN_TIME" names its
   columns, but archiving copies TTN -> TTN_Y and TTN_TC -> TTN_TCY with
   "select *"). Keys are allocated by the program as max+1, so there are no
   generators, unique keys or foreign keys: none of them may refuse a row
   the program (or an older release of it) writes. Two PCs adding at once
   are kept apart by KEYLOCK instead: the adding transaction first updates
   its table's row there, so the second waits and then reads the new max. The database's default character set is WIN1251, so
   columns added later by the upgrade ("add ERRORS varchar(20)") are WIN1251
   too. TTN_TIME, the task being entered, is a global temporary table: each
   connection, that is each PC, sees only the rows it wrote itself. The
   report tables are made here and by the upgrade, never at run time: Zire's
   own login may not create tables. */

/* Reference data */

create table ADDRPULT (
  KODP     integer,
  PORT     varchar(20) character set WIN1251,
  ADDR     integer,
  POWERPK  integer,
  TEK_P    integer,
  DEL      integer
);

create table MSHTOK (
  KODMS    integer,
  KODP     integer,
  N_MS     integer,
  N_KANAL  integer,
  POWER    integer,
  VERSPO   numeric(2,0),
  TEK      integer,
  DEL      integer
);

create table NP (
  KODNP    integer,
  NAMENP   varchar(50) character set WIN1251,
  CODENP   char(4) character set WIN1251,
  DEL      integer
);

create table OPERATOR (
  KODOP    integer,
  FIO      varchar(49) character set WIN1251,
  CODEOP   varchar(6) character set WIN1251,
  DEL      integer
);

create table POSTAV (
  KODSEND  integer,
  NAMESEND varchar(30) character set WIN1251,
  DEL      integer
);

create table XRAN (
  NAMEX    varchar(100) character set WIN1251,
  ADDR     varchar(100) character set WIN1251,
  TEL      varchar(100) character set WIN1251,
  FAX      varchar(100) character set WIN1251,
  PR       integer
);

/* One column only: the program inserts into STN without a column list. */
create table STN (
  NAMESTN  varchar(50) character set WIN1251
);

create table TIPTC (
  NAME     varchar(9) character set WIN1251,
  NUM      integer
);

/* One row per table whose key is max+1: the row an adding PC locks. */
create table KEYLOCK (
  TNAME    varchar(31) character set WIN1251,
  ADDED    integer
);

/* Tasks and their tank cars; the archive tables repeat them column for column. */

create table TTN (
  KODP     integer,
  KODMS    integer,
  DATE1    date,
  TIME1    char(8) character set WIN1251,
  NUMTTN   numeric(9,0),
  KOL_TC   numeric(3,0),
  TIP_BD   integer,
  FIO      varchar(50) character set WIN1251,
  PRIZN    integer,
  KODSEND  numeric(9,0)
);

create table TTN_TC (
  NUMTTN    numeric(9,0),
  KODNP     integer,
  NUM_TC    varchar(9) character set WIN1251,
  TIP_TC    varchar(9) character set WIN1251,
  PRIZN_TC  integer,
  DATE1     date,
  TIME1     char(8) character set WIN1251,
  DD        integer,
  MM        integer,
  YYYY      integer,
  HH        integer,
  NN        integer,
  HF        numeric(15,3),
  HW        numeric(15,3),
  T         numeric(15,3),
  P         numeric(15,3),
  V         numeric(15,3),
  M         numeric(15,3),
  NUMTIP_TC integer,
  NUM_PK    varchar(20) character set WIN1251,
  H_NAK     numeric(15,3),
  T_NAK     numeric(15,3),
  P_NAK     numeric(15,3),
  M_NAK     numeric(15,3),
  PLOMBA    varchar(11) character set WIN1251,
  V1        numeric(15,3),
  M1        numeric(15,3),
  VW        numeric(15,3),
  POG_PROC  numeric(15,4),
  POG_M     numeric(15,3),
  PRIZ_HW   numeric(2,0),
  PRIZ_P    numeric(2,0),
  P_20      double precision,
  KODSEND   numeric(9,0),
  N_NAKLAD  varchar(20) character set WIN1251,
  NUMZ      numeric(4,0),
  DATEZ     date,
  TIMEZ     char(8) character set WIN1251
);

create table TTN_Y (
  KODP     integer,
  KODMS    integer,
  DATE1    date,
  TIME1    char(8) character set WIN1251,
  NUMTTN   numeric(9,0),
  KOL_TC   numeric(3,0),
  TIP_BD   integer,
  FIO      varchar(50) character set WIN1251,
  PRIZN    integer,
  KODSEND  numeric(9,0)
);

create table TTN_TCY (
  NUMTTN    numeric(9,0),
  KODNP     integer,
  NUM_TC    varchar(9) character set WIN1251,
  TIP_TC    varchar(9) character set WIN1251,
  PRIZN_TC  integer,
  DATE1     date,
  TIME1     char(8) character set WIN1251,
  DD        integer,
  MM        integer,
  YYYY      integer,
  HH        integer,
  NN        integer,
  HF        numeric(15,3),
  HW        numeric(15,3),
  T         numeric(15,3),
  P         numeric(15,3),
  V         numeric(15,3),
  M         numeric(15,3),
  NUMTIP_TC integer,
  NUM_PK    varchar(20) character set WIN1251,
  H_NAK     numeric(15,3),
  T_NAK     numeric(15,3),
  P_NAK     numeric(15,3),
  M_NAK     numeric(15,3),
  PLOMBA    varchar(11) character set WIN1251,
  V1        numeric(15,3),
  M1        numeric(15,3),
  VW        numeric(15,3),
  POG_PROC  numeric(15,4),
  POG_M     numeric(15,3),
  PRIZ_HW   numeric(2,0),
  PRIZ_P    numeric(2,0),
  P_20      double precision,
  KODSEND   numeric(9,0),
  N_NAKLAD  varchar(20) character set WIN1251,
  NUMZ      numeric(4,0),
  DATEZ     date,
  TIMEZ     char(8) character set WIN1251
);

/* Working tables */

create table NUMTTN (
  NUMTTN   integer
);

/* The task being entered: NUM_Z in place of NUMZ, PRIZN in place of PRIZN_TC.
   Rows live as long as the connection that wrote them. */
create global temporary table TTN_TIME (
  NUM_Z     integer,
  NUMTTN    numeric(9,0),
  KODNP     integer,
  NUM_TC    varchar(9) character set WIN1251,
  TIP_TC    varchar(9) character set WIN1251,
  PRIZN     integer,
  DATE1     date,
  TIME1     char(8) character set WIN1251,
  DD        integer,
  MM        integer,
  YYYY      integer,
  HH        integer,
  NN        integer,
  HF        numeric(15,3),
  HW        numeric(15,3),
  T         numeric(15,3),
  P         numeric(15,3),
  V         numeric(15,3),
  M         numeric(15,3),
  NUMTIP_TC integer,
  NUM_PK    varchar(20) character set WIN1251,
  H_NAK     numeric(15,3),
  T_NAK     numeric(15,3),
  P_NAK     numeric(15,3),
  M_NAK     numeric(15,3),
  PLOMBA    varchar(11) character set WIN1251,
  V1        numeric(15,3),
  M1        numeric(15,3),
  VW        numeric(15,3),
  POG_PROC  numeric(15,4),
  POG_M     numeric(15,3),
  PRIZ_HW   numeric(2,0),
  PRIZ_P    numeric(2,0),
  P_20      double precision,
  KODSEND   numeric(9,0),
  N_NAKLAD  varchar(20) character set WIN1251,
  DATEZ     date,
  TIMEZ     char(8) character set WIN1251
) on commit preserve rows;

/* Results being read from the console. An ordinary table: a reading broken
   off by a crash goes on from these rows after the restart. Each PC reads
   the task its console holds and touches only that task's rows (NUMTTN). */
create table TTN_TIME_P (
  NUM_Z    integer,
  KODNP    integer,
  NUM_TC   varchar(9) character set WIN1251,
  TIP_TC   varchar(9) character set WIN1251,
  KOL_TC   numeric(3,0),
  DATE1    date,
  TIME1    char(8) character set WIN1251,
  DD       integer,
  MM       integer,
  YYYY     integer,
  HH       integer,
  NN       integer,
  HF       numeric(15,3),
  HW       numeric(15,3),
  T        numeric(15,3),
  P        numeric(15,3),
  NUMTTN   numeric(9,0),
  ERRORS   varchar(20) character set WIN1251,
  DATEZ    date,
  TIMEZ    char(8) character set WIN1251
);

/* The report on completed tasks and the acceptance act, each emptied,
   filled and read back by one PC in one transaction. */
create table REPTTN (
  DATE1    date,
  TIME1    char(8),
  NUMTTN   numeric(9),
  KOL_TC   numeric(3),
  TIP_BD   varchar(15) character set WIN1251,
  FIO      varchar(50) character set WIN1251,
  NAMENP   varchar(30) character set WIN1251,
  NUM_TC   varchar(9) character set WIN1251,
  TIP_TC   varchar(9) character set WIN1251,
  HF       numeric(12,1),
  T        numeric(12,1),
  P        numeric(12,1),
  V        numeric(12,1),
  M        numeric(12,1),
  POG_PROC numeric(12,2),
  POG_M    numeric(12,1)
);

create table REPAKTP (
  NUM_TC   varchar(9) character set WIN1251,
  TIP_TC   varchar(9) character set WIN1251,
  HF       numeric(12,2),
  T        numeric(12,2),
  P        numeric(12,2),
  V        numeric(12,2),
  M        numeric(12,2),
  M_NAK    numeric(12,2),
  T_NAK    numeric(12,2),
  P_NAK    numeric(12,2),
  H_NAK    numeric(12,2),
  M_WT     numeric(12,2),
  NUM_PK   varchar(20) character set WIN1251,
  PLOMBA   char(11),
  OT_F     numeric(8,2),
  OT_SI    numeric(8,2),
  OT_EU    numeric(8,2)
);

/* The journal of changes to measured and legally relevant data: one row per
   event, written in the change's own transaction, IDs 1, 2, 3 ... in chain
   order. DIGEST is the SHA-256 over the row's other columns and
   PREV_DIGEST, the previous row's DIGEST, so a row changed, removed or
   inserted afterwards breaks the chain from that row on. Zire's own login
   may only read and insert here; the trigger below refuses the rest. */
create table JOURNAL (
  ID          bigint not null primary key,
  EVENT_TIME  timestamp not null,
  PC          varchar(63) character set UTF8 not null,
  OS_USER     varchar(63) character set UTF8 not null,
  OPERATOR    varchar(50) character set UTF8,
  KIND        varchar(31) character set UTF8 not null,
  OBJ         varchar(15) character set UTF8,
  NUMTTN      numeric(9,0),
  NUM_TC      varchar(9) character set UTF8,
  OBJ_KEY     varchar(60) character set UTF8,
  BEFORE_TEXT blob sub_type text character set UTF8,
  AFTER_TEXT  blob sub_type text character set UTF8,
  PREV_DIGEST char(64) character set ASCII not null,
  DIGEST      char(64) character set ASCII not null
);

/* Lists pick tasks by state and date, and every view of a task reads its
   tank cars; archive reports do the same on the archive tables. */
create index TTN_NUMTTN on TTN (NUMTTN);
create index TTN_PRIZN_DATE1 on TTN (PRIZN, DATE1);
create index TTN_DATE1 on TTN (DATE1);
create index TTN_TC_NUMTTN on TTN_TC (NUMTTN, NUM_TC);
create index TTN_Y_NUMTTN on TTN_Y (NUMTTN);
create index TTN_Y_PRIZN_DATE1 on TTN_Y (PRIZN, DATE1);
create index TTN_TCY_NUMTTN on TTN_TCY (NUMTTN, NUM_TC);
/* The journal's periods. The chain's head needs no index: KEYLOCK's row
   JOURNAL counts the events, so its ADDED is the last ID. */
create index JOURNAL_EVENT_TIME on JOURNAL (EVENT_TIME);

create exception JOURNAL_FIXED 'JOURNAL rows are never changed or deleted';

commit;

/* Even the owner must drop this trigger to change the journal, and the
   chain still shows what he changed. */
set term ^ ;
create trigger JOURNAL_FIXED for JOURNAL active before update or delete position 0
as
begin
  exception JOURNAL_FIXED;
end^
set term ; ^

commit;

/* Hidden rows the joins need: "none" for product and supplier, the empty
   tank-car type, and console/dipstick 0 that unwritten tasks (KODP = 0,
   KODMS = 0) meet in the task list's join. */
insert into TIPTC(NAME,NUM) values('    ',0);
insert into NP(KODNP,NAMENP,CODENP,DEL) values(-1,'  ','    ',1);
insert into POSTAV(NAMESEND,KODSEND,DEL) values('   ',-1,1);
insert into ADDRPULT(KODP,PORT,ADDR,POWERPK,TEK_P,DEL) values(0,'',0,0,0,1);
insert into MSHTOK(KODMS,KODP,N_MS,N_KANAL,POWER,VERSPO,TEK,DEL) values(0,0,0,1,0,0,0,1);
insert into KEYLOCK(TNAME,ADDED) values('NP',0);
insert into KEYLOCK(TNAME,ADDED) values('OPERATOR',0);
insert into KEYLOCK(TNAME,ADDED) values('POSTAV',0);
insert into KEYLOCK(TNAME,ADDED) values('ADDRPULT',0);
insert into KEYLOCK(TNAME,ADDED) values('MSHTOK',0);
insert into KEYLOCK(TNAME,ADDED) values('JOURNAL',0);

commit;
