Chest films read by one radiologist (invented data)
VEN
"Chest film"
DNM5
60
23 17 11 7 2
45
5 4 6 9 21
