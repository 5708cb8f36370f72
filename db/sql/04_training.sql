/* The training set that zire-setup --training adds to a new database, so a
   first standard task can be formed at once on the training road (./run with
   the console simulator). A depot's database is made without it.

   Product codes are the ones the simulator measures by: code mod 3 gives
   0 petrol, 1 diesel, 2 kerosene densities; 0001 is the code of the
   simulator's own examples. */

insert into NP(KODNP,NAMENP,CODENP,DEL) values(1,'Дизельное топливо летнее','0001',0);
insert into NP(KODNP,NAMENP,CODENP,DEL) values(2,'Керосин ТС-1','0002',0);
insert into NP(KODNP,NAMENP,CODENP,DEL) values(3,'Бензин АИ-92','0003',0);
insert into NP(KODNP,NAMENP,CODENP,DEL) values(4,'Дизельное топливо зимнее','0004',0);
insert into NP(KODNP,NAMENP,CODENP,DEL) values(5,'Бензин АИ-95','0006',0);

insert into POSTAV(KODSEND,NAMESEND,DEL) values(1,'АО "Волжский НПЗ"',0);
insert into POSTAV(KODSEND,NAMESEND,DEL) values(2,'ООО "Сибнефтетранс"',0);

insert into XRAN(NAMEX,ADDR,TEL,FAX,PR)
  values('Нефтебаза "Учебная"','г. Энск, ул. Железнодорожная, 1','(000) 123-45-67','(000) 123-45-68',1);
insert into XRAN(NAMEX,ADDR,TEL,FAX,PR)
  values('ООО "Топливная компания"','г. Энск, пр. Мира, 10','(000) 765-43-21','(000) 765-43-22',2);

insert into STN values('Энск-Сортировочная');

commit;
