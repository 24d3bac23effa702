#Veldarine Background Model v1.0
#
#Order = 0
#Organism = unknown
#Sequences = /tmp/veldarine-fuzz-nGwMFx/in.fa
#Path = 
#

#snf
0.363636	0.181818	0.181818	0.272727	

#oligo frequency
0.350365
0.189781
0.189781
0.270073

#transition matrix
0.324324	0.205405	0.205405	0.264865	
0.324324	0.205405	0.205405	0.264865	
0.324324	0.205405	0.205405	0.264865	
0.324324	0.205405	0.205405	0.264865	

