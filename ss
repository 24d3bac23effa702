#Veldarine Background Model v1.0
#
#Order = 1
#Organism = unknown
#Sequences = /tmp/veldarine-fuzz-nGwMFx/in.fa
#Path = 
#

#snf
0.333333	0.25	0.166667	0.25	

#oligo frequency
0.322581
0.322581
0.129032
0.225806

#transition matrix
0.16	0.28	0.28	0.28	
0.318182	0.181818	0.181818	0.318182	
0.368421	0.210526	0.210526	0.210526	
0.210526	0.368421	0.210526	0.210526	

